// A polyphonic container as the voice tests drive it: a test note source feeding a voice module
// through its polyphony input, the voice module feeding a shared collector, and a shared source
// feeding the voice module's second input. Notes are queued on the note source as timed events,
// so that they happen at their sample whatever the host's buffers are.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/adder.h"
#include "engine/ug_container.h"
#include "engine/ug_voice_monitor.h"
#include "tests/engine/test_modules.h"

namespace voice_test {

// Note source: plays a gate (1 while its note is held) and records the note events the voice
// list sends it. The master (voice 0's) turns queued test notes into voice-list calls.
class TestNoteSource : public ug_base {
 public:
  static constexpr int32_t kTestNote = 100;  // a test event: param = note, value = velocity (0: off)
  struct Heard {
    int32_t type;
    uint32_t time;
    int16_t channel;
    int16_t note;
    int16_t velocity;
    bool operator==(const Heard&) const = default;
  };

  TestNoteSource() {
    set_polyphonic(true);
    SetFlags(UGF_NOTE_SOURCE | UGF_SORTS_EARLIER, true);
    set_process_routine(&TestNoteSource::render);
  }
  ug_base* new_instance() override { return new TestNoteSource; }
  void list_interface(std::vector<InterfaceObject>& rows) override {
    rows.push_back(plug_row("Gate").out().audio(&out_).value("0"));
  }
  void open() override {
    heard.reserve(1024);
    ug_base::open();
  }
  std::unique_ptr<ug_base> clone() override {
    std::unique_ptr<ug_base> copy = ug_base::clone();
    copy->sort_order = sort_order - 1;
    return copy;
  }
  void HandleEvent(ug_event* e) override {
    switch (e->type) {
      case kTestNote:
        if (e->value > 0)
          parent_container->NoteOn(e->time, 0, static_cast<int16_t>(e->param), static_cast<int16_t>(e->value), -1);
        else parent_container->NoteOff(e->time, 0, static_cast<int16_t>(e->param), 0);
        break;
      case UET_SUSPEND:
        static_cast<Voice*>(e->payload)->Reset();
        ++suspends;
        break;
      case UET_NOTE_ON:
      case UET_NOTE_OFF:
      case UET_VOICE_CUT: {
        const int16_t note = static_cast<int16_t>(e->value & 0xffff);
        heard.push_back(
            {e->type, e->time, static_cast<int16_t>(e->param), note, static_cast<int16_t>(e->value >> 16)});
        if (e->type == UET_VOICE_CUT) break;
        level_ = e->type == UET_NOTE_ON ? 1.0f : 0.0f;
        get_plug(0)->SetState(GetClock(), e->type == UET_NOTE_ON ? ST_RUN : ST_ONE_OFF);
        break;
      }
      default: ug_base::HandleEvent(e);
    }
  }
  void render(int32_t offset, int32_t count) {
    for (int32_t i = offset; i < offset + count; ++i) out_[i] = level_;
  }
  // Test thread, before the piece that holds time.
  void queue_note(uint32_t time, int16_t note, int16_t velocity) {
    add_event(NewEvent(time, kTestNote, note, velocity, nullptr), true);
  }

  std::vector<Heard> heard;
  int32_t suspends = 0;

 private:
  float* out_ = nullptr;
  float level_ = 0.0f;
};

// A free-running ramp (an oscillator's phase) times the gate: it keeps counting while its gate is
// silent, so a voice that ran longer than it should plays a different phase.
class TestVoiceModule : public ug_base {
 public:
  enum : int32_t { PN_GATE = 0, PN_MOD = 1, PN_OUT = 2 };
  TestVoiceModule() { set_process_routine(&TestVoiceModule::render); }
  ug_base* new_instance() override { return new TestVoiceModule; }
  void HandleEvent(ug_event* e) override {
    if (e->type == UET_PROG_CHANGE) programs.emplace_back(e->time, e->param);
    ug_base::HandleEvent(e);
  }
  void list_interface(std::vector<InterfaceObject>& rows) override {
    rows.push_back(plug_row("Gate").in().audio(&gate_).value("0").flags(IO_POLYPHONIC_INPUT));
    rows.push_back(plug_row("Mod").in().number(&mod).value("0"));
    rows.push_back(plug_row("Out").out().audio(&out_).value("0"));
  }
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override {
    if (c->to != get_plug(PN_GATE)) return;
    streaming_ = state == ST_RUN;
    held_ = c->to->GetSample();
    get_plug(PN_OUT)->SetState(time, streaming_ ? ST_RUN : ST_ONE_OFF);
  }
  void render(int32_t offset, int32_t count) {
    for (int32_t i = offset; i < offset + count; ++i) {
      phase_ = (phase_ + 1) % 61;
      out_[i] = (streaming_ ? gate_[i] : held_) * static_cast<float>(phase_ + 1);
    }
    rendered += count;
  }

  float mod = 0.0f;
  int64_t rendered = 0;
  std::vector<std::pair<uint32_t, int32_t>> programs;

 private:
  float* gate_ = nullptr;
  float* out_ = nullptr;
  bool streaming_ = false;
  float held_ = 0.0f;
  int32_t phase_ = 0;
};

// Keeps every sample it hears.
class TestCollector : public ug_base {
 public:
  TestCollector() { set_process_routine(&TestCollector::render); }
  ug_base* new_instance() override { return new TestCollector; }
  void list_interface(std::vector<InterfaceObject>& rows) override {
    rows.push_back(plug_row("In").in().audio(&in_).value("0"));
  }
  void render(int32_t offset, int32_t count) { heard.insert(heard.end(), in_ + offset, in_ + offset + count); }

  std::vector<float> heard;

 private:
  float* in_ = nullptr;
};

class VoiceRig {
 public:
  explicit VoiceRig(int16_t polyphony) {
    root.SetMaster(&master);
    std::vector<InterfaceObject> rows;
    root.list_interface(rows);
    for (const InterfaceObject& row : rows)
      if (row.GetName() == "Polyphony") *static_cast<int16_t*>(row.GetVariable()) = polyphony;
    source = add<TestNoteSource>();
    voice = add<TestVoiceModule>();
    collector = add<TestCollector>();
    lfo = add<TestSource>();
    voice->connect(source->get_plug(0), voice->get_plug(TestVoiceModule::PN_GATE));
    voice->connect(lfo->get_plug(1), voice->get_plug(TestVoiceModule::PN_MOD));
    collector->connect(voice->get_plug(TestVoiceModule::PN_OUT), collector->get_plug(0));
    root.link_io();
    root.sort_modules();
    collector->heard.reserve(1 << 16);
  }
  template <class M>
  M* add() {
    return static_cast<M*>(root.add_module(make_module<M>(master, -1)));
  }
  void open() { root.open(); }

  // Instance of type M in voice v.
  template <class M>
  M* in_voice(int32_t v) const {
    for (auto& m : root.voice_at(v).modules)
      if (auto* found = dynamic_cast<M*>(m.get())) return found;
    return nullptr;
  }
  bool running(const ug_base* m) const {
    for (ug_base* r = master.head; r; r = r->run_next)
      if (r == m) return true;
    return false;
  }

  TestMaster master{4096};
  ug_container root;
  TestNoteSource* source;
  TestVoiceModule* voice;
  TestCollector* collector;
  TestSource* lfo;
};

}  // namespace voice_test
