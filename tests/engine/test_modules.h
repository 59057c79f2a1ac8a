// Test-only stand-ins: a small audio master that cuts spans at block boundaries and keeps a run
// list, and three modules (a source, a pass-through and a recorder of what arrives when).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/adder.h"
#include "engine/audio_master_interface.h"
#include "engine/engine_root.h"
#include "engine/event_pool.h"
#include "engine/midi_queue.h"
#include "engine/rv_exception.h"
#include "engine/ug_base.h"

// The rate every test master gives its modules (the rigs set it before they make their modules).
inline float& engine_sample_rate() {
  static float rate = 44100.0f;
  return rate;
}

// The table of that key that a registry holds, as a module filled it (one nothing filled stays empty).
template <class T>
const T* held_table(LookupTableRegistry& tables, const std::string& name, int32_t size) {
  return tables.Get<T>(name, size, [](T&) {});
}

class TestMaster : public AudioMasterInterface {
 public:
  explicit TestMaster(std::size_t pool_size = 64) : pool(pool_size) {}

  uint32_t GetSampleClock() const override { return sample_clock; }
  uint32_t GetBlockStart() const override { return block_start; }
  uint32_t GetPieceEnd() const override { return piece_end; }
  int32_t GetBlockSize() const override { return kEngineBlockSize; }
  float GetSampleRate() const override { return engine_sample_rate(); }
  EventPool& GetEventPool() override { return pool; }
  LookupTableRegistry& GetLookupTables() override { return tables; }
  void ActivateModule(ug_base* m) override {
    if (!m->sleeping) InsertModule(m);
  }
  void WakeModule(ug_base* m) override {
    if (m->sleeping) InsertModule(m);
  }
  void RemoveModule(ug_base* m) override {
    if (m != head && !m->run_prev) return;
    if (m->run_prev) m->run_prev->run_next = m->run_next;
    else head = m->run_next;
    if (m->run_next) m->run_next->run_prev = m->run_prev;
    m->run_prev = nullptr;
  }
  void Post(ug_base* m, int32_t code, int32_t value) override { m->OnUiNotify(code, value); }
  void ReportMessage(std::string_view text) override { messages.emplace_back(text); }
  void RequestGuiUpdate(Refreshable* item) override { gui_updates.push_back(item); }

  void InsertModule(ug_base* m) {
    ug_base* before = nullptr;
    ug_base* at = head;
    bool passed_current = false;
    while (at && at->sort_order >= m->sort_order) {
      passed_current = passed_current || at == current;
      before = at;
      at = at->run_next;
    }
    m->run_prev = before;
    m->run_next = at;
    if (at) at->run_prev = m;
    if (before) before->run_next = m;
    else head = m;
    m->SetClock(current && !passed_current ? piece_end : sample_clock);
  }

  // Renders count samples a piece at a time, none crossing a block boundary, and after each piece
  // calls each(at, piece) with the piece's offset in the block, so the test can read the blocks.
  template <class Each>
  void ProcessPieces(int32_t count, Each&& each) {
    while (count > 0) {
      const int32_t at = static_cast<int32_t>(sample_clock % kEngineBlockSize);
      const int32_t piece = std::min(count, kEngineBlockSize - at);
      Process(piece);
      each(at, piece);
      count -= piece;
    }
  }

  // Renders count samples, never letting a piece cross a block boundary.
  void Process(int32_t count) {
    uint32_t next_boundary = block_start + kEngineBlockSize;
    do {
      int32_t piece = static_cast<int32_t>(next_boundary - sample_clock);
      if (piece == 0) {
        block_start = next_boundary;
        next_boundary += kEngineBlockSize;
        piece = kEngineBlockSize;
      }
      if (count < piece) piece = count;
      piece_end = sample_clock + piece;
      for (ug_base* m = head; m;) {
        current = m;
        m->process_block(piece);
        m = m->run_next;
      }
      current = nullptr;
      sample_clock += piece;
      count -= piece;
    } while (count > 0);
  }

  // Moves the engine to a time (a multiple of the block size) without rendering.
  void StartAt(uint32_t time) { sample_clock = block_start = piece_end = time; }

  EventPool pool;
  // Each test master is an engine of its own, holding its own references to the process's tables.
  LookupTableRegistry tables;
  uint32_t sample_clock = 0;
  uint32_t block_start = 0;
  uint32_t piece_end = 0;
  ug_base* head = nullptr;
  ug_base* current = nullptr;
  std::vector<std::string> messages;
  std::vector<Refreshable*> gui_updates;
};

// Holds an audio output at its level and a float, an enumeration and a text output.
class TestSource : public ug_base {
 public:
  TestSource() { set_process_routine(&TestSource::render); }
  ug_base* new_instance() override { return new TestSource; }
  void list_interface(std::vector<InterfaceObject>& rows) override {
    rows.push_back(plug_row("Out").out().audio(&out_).value("0"));
    rows.push_back(plug_row("Value").out().number(&value).value("0"));
    rows.push_back(plug_row("Choice").out().choice(&choice).value("0").list("A,B"));
    rows.push_back(plug_row("Text").out().text(&text));
    rows.push_back(plug_row("MIDI Out").out().midi(&midi));
  }
  void render(int32_t offset, int32_t count) {
    for (int32_t i = offset; i < offset + count; ++i) out_[i] = level;
  }

  float level = 0.0f;
  float value = 0.0f;
  int16_t choice = 0;
  std::string text;
  midi_output midi;

 private:
  float* out_ = nullptr;
};

// Copies its audio input to its output.
class TestPassThrough : public ug_base {
 public:
  TestPassThrough() { set_process_routine(&TestPassThrough::render); }
  ug_base* new_instance() override { return new TestPassThrough; }
  void list_interface(std::vector<InterfaceObject>& rows) override {
    rows.push_back(plug_row("In").in().audio(&in_).value("0"));
    rows.push_back(plug_row("Out").out().audio(&out_).value("0"));
  }
  void render(int32_t offset, int32_t count) {
    for (int32_t i = offset; i < offset + count; ++i) out_[i] = in_[i];
  }

 private:
  float* in_ = nullptr;
  float* out_ = nullptr;
};

// Copies its audio input while it streams; once the input goes static it writes the constant for
// one more block and then sleeps, as every module does with static outputs.
class TestFollower : public ug_base {
 public:
  TestFollower() { set_process_routine(&TestFollower::process_sleep); }
  ug_base* new_instance() override { return new TestFollower; }
  void list_interface(std::vector<InterfaceObject>& rows) override {
    rows.push_back(plug_row("In").in().audio(&in_).value("0"));
    rows.push_back(plug_row("Out").out().audio(&out_).value("0"));
  }
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override {
    if (state == ST_RUN) {
      set_process_routine(&TestFollower::stream);
      get_plug(1)->SetState(time, ST_RUN);
      return;
    }
    constant_ = c->to->GetSample();
    get_plug(1)->SetState(time, ST_ONE_OFF);
    reset_sleep_countdown();
    set_process_routine(&TestFollower::hold);
  }
  void stream(int32_t offset, int32_t count) {
    for (int32_t i = offset; i < offset + count; ++i) out_[i] = in_[i];
    rendered += count;
  }
  void hold(int32_t offset, int32_t count) {
    for (int32_t i = offset; i < offset + count; ++i) out_[i] = constant_;
    rendered += count;
    samples_before_sleep -= count;
    if (samples_before_sleep <= 0) set_process_routine(&TestFollower::process_sleep);
  }

  int32_t rendered = 0;

 private:
  float* in_ = nullptr;
  float* out_ = nullptr;
  float constant_ = 0.0f;
};

// Records every routine call and every event as it arrives, with the module's clock.
class TestRecorder : public ug_base {
 public:
  struct Span {
    uint32_t clock;
    int32_t offset;
    int32_t count;
    bool operator==(const Span&) const = default;
  };
  struct Arrival {
    int32_t type;
    uint32_t time;
    uint32_t clock;
    int32_t param;
    int32_t value;
    bool operator==(const Arrival&) const = default;
  };
  struct StateSeen {
    std::string plug;
    int32_t state;
    bool operator==(const StateSeen&) const = default;
  };

  TestRecorder() { set_process_routine(&TestRecorder::record); }
  ug_base* new_instance() override { return new TestRecorder; }
  void list_interface(std::vector<InterfaceObject>& rows) override {
    rows.push_back(plug_row("Signal").in().audio(&in_).value("0"));
    rows.push_back(plug_row("Value").in().number(&value).value("0"));
    rows.push_back(plug_row("Choice").in().choice(&choice).value("0").list("A,B"));
    rows.push_back(plug_row("Text").in().text(&text));
    rows.push_back(plug_row("MIDI In").in().midi(&midi));
    rows.push_back(plug_row("Spare").in().audio().value("0").flags(IO_TEMPLATE));
  }
  void HandleEvent(ug_event* e) override {
    arrivals.push_back({e->type, e->time, clock_, e->param, e->value});
    ug_base::HandleEvent(e);
  }
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override {
    static const char* const names[] = {"Signal", "Value", "Choice", "Text", "MIDI In"};
    states.push_back({names[c->to->GetIndex()], c->to->state});
    text_at_change = text;
  }
  void record(int32_t offset, int32_t count) { spans.push_back({clock_, offset, count}); }
  void quiet(int32_t offset, int32_t count) { quiet_samples += count; }
  void go_quiet() { set_process_routine(&TestRecorder::quiet); }
  float* signal_buffer() const { return in_; }

  float value = 0.0f;
  int16_t choice = 0;
  std::string text;
  std::string text_at_change;
  midi_input midi;
  int32_t quiet_samples = 0;
  std::vector<Span> spans;
  std::vector<Arrival> arrivals;
  std::vector<StateSeen> states;

 private:
  float* in_ = nullptr;
};

// Builds a module the way the document side will: plugs from its rows, then its blocks.
template <class M, class Master>
std::unique_ptr<M> make_module(Master& master, int32_t sort_order = 0) {
  auto m = std::make_unique<M>();
  m->SetMaster(&master);
  m->sort_order = sort_order;
  m->make_plugs_from_interface();
  m->allocate_sample_blocks();
  return m;
}

// Connects as graph building will: audio and MIDI inputs read the source in place.
inline connector* wire(UPlug* from, UPlug* to) {
  connector* c = connector::make(from, to);
  if (to->datatype == DT_FSAMPLE) *static_cast<USampBlock**>(to->variable) = from->GetSampleBlock();
  if (to->datatype == DT_MIDI)
    static_cast<midi_input*>(to->variable)->Attach(static_cast<midi_output*>(from->variable));
  else if (from->state < ST_ONE_OFF) from->state = ST_ONE_OFF;
  return c;
}

// The DSP twin of a test root: owns a few modules and opens and closes them with itself.
class TestRootModule : public ug_base {
 public:
  ug_base* new_instance() override { return new TestRootModule; }
  void open() override {
    for (auto& m : children) {
      m->SetMaster(GetMaster());
      m->open();
    }
    SetFlags(UGF_OPEN, true);
  }
  void close() override {
    for (auto& m : children) m->close();
    SetFlags(UGF_OPEN, false);
  }
  template <class M>
  M* add(int32_t child_sort_order) {
    auto m = std::make_unique<M>();
    m->sort_order = child_sort_order;
    m->make_plugs_from_interface();
    m->allocate_sample_blocks();
    M* raw = m.get();
    children.push_back(std::move(m));
    return raw;
  }
  std::vector<std::unique_ptr<ug_base>> children;
};

// A root container of the engine roads: builds a source feeding a recorder, or, when asked,
// finds a feedback path between them.
class TestRoot : public EngineRoot {
 public:
  ug_base* CreateDspUnit() override {
    auto* root = new TestRootModule;
    source = root->add<TestSource>(20);
    recorder = root->add<TestRecorder>(10);
    dsp = root;
    return root;
  }
  void PrepareDspGraph() override {
    if (feedback) throw RvException(RV_EXCEPTION_FEEDBACK, recorder, source);
    wire(source->get_plug(1), recorder->get_plug(1));
  }
  void ClearDspUnit() override {
    ++clears;
    dsp = nullptr;
    source = nullptr;
    recorder = nullptr;
  }
  void HighlightFeedback(const RvException& e) override {
    highlighted_first = e.first;
    highlighted_second = e.second;
  }

  bool feedback = false;
  TestRootModule* dsp = nullptr;
  TestSource* source = nullptr;
  TestRecorder* recorder = nullptr;
  int clears = 0;
  ug_base* highlighted_first = nullptr;
  ug_base* highlighted_second = nullptr;
};

// Stand-in for the container during graph building: owns the modules of a test graph and the
// summers wiring makes, in the order they were added.
class TestGraph : public SummerOwner {
 public:
  explicit TestGraph(AudioMasterInterface& master) : master_(master) {}
  template <class M>
  M* add() {
    auto m = std::make_unique<M>();
    m->SetMaster(&master_);
    m->summer_owner = this;
    m->make_plugs_from_interface();
    m->allocate_sample_blocks();
    M* raw = m.get();
    modules.push_back(std::move(m));
    return raw;
  }
  ug_base* create_summer(int32_t datatype) override {
    std::unique_ptr<ug_base> s = make_summer(datatype, &master_);
    if (!s) return nullptr;
    s->summer_owner = this;
    summers.push_back(s.get());
    modules.push_back(std::move(s));
    return summers.back();
  }
  ug_base* adopt(std::unique_ptr<ug_base> m) {
    modules.push_back(std::move(m));
    return modules.back().get();
  }
  std::vector<ug_base*> all() const {
    std::vector<ug_base*> list;
    for (auto& m : modules) list.push_back(m.get());
    return list;
  }
  // Opens in descending sort order, as the run list will run them.
  void open_all() {
    for (auto& m : modules) m->open();
  }

  std::vector<std::unique_ptr<ug_base>> modules;
  std::vector<ug_base*> summers;

 private:
  AudioMasterInterface& master_;
};
