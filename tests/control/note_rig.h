// A note source in a container as a patch holds it: a MIDI source wired to its "MIDI In", typed
// values on its other inputs, the real audio master cutting host spans into pieces, and one
// recorder per voice that keeps every sample of the outputs it is wired to.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio_master.h"
#include "engine/ug_container.h"
#include "tests/engine/test_modules.h"
#include "tests/sound/oscillator_rig.h"

// Keeps every sample of its four inputs. Its inputs are polyphony inputs, so each voice gets its
// own copy.
class VoiceRecorder : public ug_base {
 public:
  static constexpr int32_t kInputs = 4;
  // The value of the samples of times the voice did not run (suspended).
  static constexpr float kNotRun = -1000.0f;

  VoiceRecorder() { set_process_routine(&VoiceRecorder::record); }
  ug_base* new_instance() override { return new VoiceRecorder; }
  void list_interface(std::vector<InterfaceObject>& rows) override {
    static const char* const names[kInputs] = {"A", "B", "C", "D"};
    for (int32_t i = 0; i < kInputs; ++i)
      rows.push_back(plug_row(names[i]).in().audio(&in_[i]).value("0").flags(IO_POLYPHONIC_INPUT));
  }
  void open() override {
    for (int32_t i = 0; i < kInputs; ++i) {
      UPlug* p = get_plug(i);
      if (!p->GetSampleBlock()) *static_cast<USampBlock**>(p->variable) = &silence_;
      samples[i].reserve(1 << 16);
    }
    ug_base::open();
  }
  // Indexed by sample time.
  void record(int32_t offset, int32_t count) {
    const std::size_t t0 = GetClock();
    for (int32_t i = 0; i < kInputs; ++i) {
      if (samples[i].size() < t0 + count) samples[i].resize(t0 + count, kNotRun);
      std::copy(in_[i] + offset, in_[i] + offset + count, samples[i].begin() + std::ptrdiff_t(t0));
    }
  }

  std::vector<float> samples[kInputs];

 private:
  float* in_[kInputs] = {};
  USampBlock silence_;
};

// A typed value for an input of the note source, by plug name.
struct Setting {
  std::string plug;
  std::string value;
};

template <class Source>
class NoteRig {
 public:
  // outputs: the source's plugs that the recorder keeps, in its input order (at most four).
  NoteRig(int32_t polyphony, const std::vector<int32_t>& outputs, const std::vector<Setting>& settings = {},
          float rate = 44100.0f) {
    set_engine_sample_rate(rate);
    master.SetSampleRate(rate);
    root.SetMaster(&master);
    std::vector<InterfaceObject> rows;
    root.list_interface(rows);
    for (const InterfaceObject& row : rows)
      if (row.GetName() == "Polyphony")
        *static_cast<int16_t*>(row.GetVariable()) = static_cast<int16_t>(polyphony);
    keys = add<TestSource>();
    source = add<Source>();
    recorder = add<VoiceRecorder>();
    root.connect(keys->get_plug(4), source->get_plug(0));
    for (std::size_t i = 0; i < outputs.size(); ++i)
      root.connect(source->get_plug(outputs[i]), recorder->get_plug(int32_t(i)));
    for (const Setting& s : settings) source->find_plug_by_name(s.plug)->SetValueText(s.value);
    root.link_io();
    root.sort_modules();
    master.Open(&root);
  }
  ~NoteRig() { root.close(); }

  // A MIDI message (status | data1 << 8 | data2 << 16) delta samples into the next host block.
  void midi(int32_t delta, uint32_t message) { pending_.push_back({delta, message}); }
  void note_on(int32_t delta, int32_t note, int32_t velocity, int32_t channel = 0) {
    midi(delta, 0x90u | uint32_t(channel) | uint32_t(note) << 8 | uint32_t(velocity) << 16);
  }
  void note_off(int32_t delta, int32_t note, int32_t channel = 0) {
    midi(delta, 0x80u | uint32_t(channel) | uint32_t(note) << 8 | 64u << 16);
  }
  void controller(int32_t delta, int32_t number, int32_t value, int32_t channel = 0) {
    midi(delta, 0xB0u | uint32_t(channel) | uint32_t(number) << 8 | uint32_t(value) << 16);
  }
  // One host block: the pending MIDI goes in as the effect puts it, then the engine renders.
  void host_block(int32_t frames) {
    const uint32_t now = keys->GetClock();
    for (const auto& [delta, message] : pending_) keys->midi.Push({now + uint32_t(delta), 0, message});
    for (connector* c : keys->get_plug(4)->connections) c->to->module->wake();
    pending_.clear();
    master.Process(frames);
  }
  // Host blocks of the given sizes in turn until n samples are rendered.
  void render(int32_t n) { host_block(n); }
  void render(int32_t n, const std::vector<int32_t>& sizes) {
    for (std::size_t i = 0; n > 0; ++i) {
      const int32_t frames = std::min(n, sizes[i % sizes.size()]);
      host_block(frames);
      n -= frames;
    }
  }

  // The instance of voice v, and its recorder.
  Source& voice(int32_t v) { return *find<Source>(v); }
  const std::vector<float>& samples(int32_t output, int32_t v = 0) {
    return find<VoiceRecorder>(v)->samples[output];
  }
  uint32_t now() const { return master.GetSampleClock(); }

  RvAudioMaster master{nullptr};
  ug_container root;
  TestSource* keys = nullptr;
  Source* source = nullptr;
  VoiceRecorder* recorder = nullptr;

 private:
  struct pending_record {
    int32_t delta;
    uint32_t message;
  };
  template <class M>
  M* add() {
    return static_cast<M*>(root.add_module(make_module<M>(master, -1)));
  }
  template <class M>
  M* find(int32_t v) {
    for (auto& m : root.voice_at(v).modules)
      if (auto* found = dynamic_cast<M*>(m.get())) return found;
    return nullptr;
  }
  std::vector<pending_record> pending_;
};
