// One MIDI module in a container as a patch holds it: a source whose MIDI and audio the test sets
// per sample, the real audio master cutting host blocks into pieces, a collector of the MIDI the
// module sends and a recorder of its audio outputs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio_master.h"
#include "engine/midi_queue.h"
#include "engine/ug_container.h"
#include "tests/control/note_rig.h"
#include "tests/engine/test_modules.h"

// Three streaming audio outputs, each a list of samples by time (the last one holds), and a MIDI
// output the test fills.
class ScriptedSource : public ug_base {
 public:
  static constexpr int32_t kAudio = 3;
  static constexpr int32_t PN_MIDI = kAudio;

  ScriptedSource() { set_process_routine(&ScriptedSource::render); }
  ug_base* new_instance() override { return new ScriptedSource; }
  void list_interface(std::vector<InterfaceObject>& rows) override {
    for (int32_t i = 0; i < kAudio; ++i)
      rows.push_back(plug_row("Out " + std::to_string(i)).out().audio(&out_[i]).value("0"));
    rows.push_back(plug_row("MIDI").out().midi(&midi));
  }
  void open() override {
    ug_base::open();
    for (int32_t i = 0; i < kAudio; ++i)
      if (!samples[i].empty()) get_plug(i)->SetState(GetClock(), ST_RUN);
  }
  void render(int32_t offset, int32_t count) {
    for (int32_t i = 0; i < kAudio; ++i) {
      const std::vector<float>& s = samples[i];
      for (int32_t k = 0; k < count; ++k) {
        const size_t t = GetClock() + static_cast<uint32_t>(k);
        out_[i][offset + k] = s.empty() ? 0.0f : s[std::min(t, s.size() - 1)];
      }
    }
  }

  std::vector<float> samples[kAudio];  // empty: a static 0 V
  midi_output midi;

 private:
  float* out_[kAudio] = {};
};

// Keeps every MIDI record that reaches it.
class MidiCollector : public ug_base {
 public:
  MidiCollector() { set_process_routine(&MidiCollector::process_nothing); }
  ug_base* new_instance() override { return new MidiCollector; }
  void list_interface(std::vector<InterfaceObject>& rows) override {
    rows.push_back(plug_row("MIDI In").in().midi(&in_));
  }
  void process_block(int32_t count) override {
    while (!in_.AtEnd()) {
      const midi_fifo_record r = in_.Pop();
      heard.emplace_back(r.time, r.message);
    }
    ug_base::process_block(count);
  }

  std::vector<std::pair<uint32_t, uint32_t>> heard;  // time, message

 private:
  midi_input in_;
};

struct MidiRigWiring {
  MidiRigWiring(int32_t in = -1, int32_t out = -1, std::vector<int32_t> audio_ins = {},
                std::vector<int32_t> audio_outs = {}, std::vector<Setting> typed = {})
      : midi_in(in),
        midi_out(out),
        audio_in(std::move(audio_ins)),
        audio_out(std::move(audio_outs)),
        settings(std::move(typed)) {}

  int32_t midi_in;                 // the module's plug the source's MIDI feeds, or -1
  int32_t midi_out;                // the module's plug the collector hears, or -1
  std::vector<int32_t> audio_in;   // the module's plugs the source's audio outputs feed, in order
  std::vector<int32_t> audio_out;  // the module's plugs the recorder keeps (at most four)
  std::vector<Setting> settings;   // values typed on the module's plugs, by name
};

template <class M>
class MidiRig {
 public:
  explicit MidiRig(const MidiRigWiring& w, std::vector<std::vector<float>> audio = {}, float rate = 44100.0f) {
    set_engine_sample_rate(rate);
    master.SetSampleRate(rate);
    root.SetMaster(&master);
    source = add<ScriptedSource>();
    for (size_t i = 0; i < audio.size(); ++i) source->samples[i] = std::move(audio[i]);
    module = add<M>();
    collector = add<MidiCollector>();
    recorder = add<VoiceRecorder>();
    if (w.midi_in >= 0) root.connect(source->get_plug(ScriptedSource::PN_MIDI), module->get_plug(w.midi_in));
    if (w.midi_out >= 0) root.connect(module->get_plug(w.midi_out), collector->get_plug(0));
    for (size_t i = 0; i < w.audio_in.size(); ++i)
      root.connect(source->get_plug(int32_t(i)), module->get_plug(w.audio_in[i]));
    for (size_t i = 0; i < w.audio_out.size(); ++i)
      root.connect(module->get_plug(w.audio_out[i]), recorder->get_plug(int32_t(i)));
    for (const Setting& s : w.settings) module->find_plug_by_name(s.plug)->SetValueText(s.value);
    root.link_io();
    root.sort_modules();
  }
  ~MidiRig() { root.close(); }

  // Opens the engine (after anything the test sets on the module first).
  void open() { master.Open(&root); }
  // A MIDI message delta samples into the next host block.
  void midi(int32_t delta, uint32_t message) { pending_.emplace_back(delta, message); }
  // One host block: the pending MIDI goes out of the source, then the engine renders.
  void host_block(int32_t frames) {
    const uint32_t now = master.GetSampleClock();
    for (const auto& [delta, message] : pending_) source->midi.Push({now + uint32_t(delta), 0, message});
    source->get_plug(ScriptedSource::PN_MIDI)->WakeConnectedModules();
    pending_.clear();
    master.Process(frames);
  }
  void render(int32_t n, int32_t block = 4096) {
    for (; n > 0; n -= block) host_block(std::min(n, block));
  }
  const std::vector<float>& samples(int32_t output) { return recorder->samples[output]; }

  RvAudioMaster master{nullptr};
  ug_container root;
  ScriptedSource* source = nullptr;
  M* module = nullptr;
  MidiCollector* collector = nullptr;
  VoiceRecorder* recorder = nullptr;

 private:
  template <class T>
  T* add() {
    return static_cast<T*>(root.add_module(make_module<T>(master, -1)));
  }
  std::vector<std::pair<int32_t, uint32_t>> pending_;
};
