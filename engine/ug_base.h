// Base of every DSP module: the engine-side twin of a document module. It gives a module its
// plugs, its place in the master's run list, its event queue and clock, and the protocol that
// splits each piece of a block at the times of its queued events. Its container owns it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event_processor.h"
#include "engine/interface_object.h"
#include "engine/lookup_table.h"
#include "engine/sample_block.h"
#include "engine/uplug.h"

class DocumentModule;
class ug_container;
class Voice;
class midi_input;
class ug_base;

// What graph building needs of the container that owns a module: somewhere to put the summers it
// makes while wiring. The container implements it and hands it to the modules it builds.
class SummerOwner {
 public:
  virtual ~SummerOwner() = default;
  // Engine start or GUI, never render: a "Float Adder" (audio) or "MIDI Adder2" (MIDI) owned by the
  // container, with its master set and its blocks allocated; null for any other datatype.
  virtual ug_base* create_summer(int32_t datatype) = 0;
};

// The pairs {primary module, its copy} of the voice being made; owns only its pair records.
class CUGLookupList {
 public:
  void add(ug_base* primary, ug_base* copy) { pairs_.push_back({primary, copy}); }
  // The copy of primary in this voice; null when it has none.
  ug_base* lookup(const ug_base* primary) const {
    for (const auto& p : pairs_)
      if (p.primary == primary) return p.copy;
    return nullptr;
  }

 private:
  struct pair {
    ug_base* primary;
    ug_base* copy;
  };
  std::vector<pair> pairs_;
};

enum : uint32_t {  // module flags
  UGF_CONTAINER_IO = 0x1,
  UGF_POLYPHONIC = 0x4,
  UGF_POLYPHONIC_UPSTREAM = 0x8,
  UGF_POLYPHONIC_DOWNSTREAM = 0x10,
  UGF_NOTE_SOURCE = 0x20,
  UGF_NO_POLYPHONY = 0x40,
  UGF_SUSPENDED = 0x80,
  UGF_OPEN = 0x100,
  UGF_CLONE = 0x800,
  UGF_SORTS_EARLIER = 0x2000,
};

class ug_base : public EventProcessor {
 public:
  // Renders count samples starting at offset inside every block it touches.
  using process_routine = void (ug_base::*)(int32_t offset, int32_t count);

  ug_base();
  ~ug_base() override;

  // Render: code 1 sends "ST_ONE_OFF" on every output the panel changed.
  void OnUiNotify(int32_t code, int32_t value) override;
  // Render: state changes, deferred calls and UI notifications; other types are ignored.
  void HandleEvent(ug_event* e) override;
  virtual ug_base* new_instance() = 0;
  // Render: runs the routine over the piece, stopping at each queued event's time.
  virtual void process_block(int32_t count);
  // Render.
  virtual void queue_state_change(uint32_t time, connector* c, int32_t state);
  // Render: where a module picks its process routine as its inputs start or stop streaming.
  virtual void on_plug_state_change(uint32_t time, connector* c, int32_t state) {}
  virtual void list_interface(std::vector<InterfaceObject>& rows) {}
  virtual void open();
  virtual void close();
  virtual void allocate_sample_blocks();
  // Render.
  virtual void on_program_change(uint32_t time, int32_t program) {}
  // Voice set-up: the module is made once per voice when an input that carries the polyphony
  // flag has been reached from the voice's note source. Modules may narrow the rule.
  virtual bool has_polyphony_input();

  // Voice set-up, asked of a container's note source (flag UGF_NOTE_SOURCE): whether voice
  // summers go behind its polyphonic region (a drum trigger answers false and gives its drum
  // groups voice numbers instead, in assign_drum_voices).
  virtual bool wants_voice_mixing() { return true; }
  virtual void assign_drum_voices() {}
  // Voice set-up: an unset module (-1) takes the number, one with another number becomes shared
  // (0); the number then spreads through every module fed by this one, up to modules flagged
  // UGF_NO_POLYPHONY.
  void assign_voice_downstream(int32_t voice_number);
  // The instance the document module made (voice 0's); this module when it has none.
  ug_base* primary_instance();
  // The parent container's voice with this module's voice number; null outside a voice.
  Voice* get_voice() const;

  void add_plug(std::unique_ptr<UPlug> plug) { plugs_.push_back(std::move(plug)); }
  UPlug* get_plug(int32_t index) const { return plugs_[index].get(); }
  int32_t plug_count() const { return static_cast<int32_t>(plugs_.size()); }
  UPlug* find_plug_by_name(std::string_view name);
  // The plug of each name in one listing of the rows (null where there is none).
  template <std::size_t N>
  std::array<UPlug*, N> find_plugs_by_name(const std::array<std::string_view, N>& names) {
    std::array<UPlug*, N> found{};
    find_plugs_by_name(names.data(), found.data(), N);
    return found;
  }
  // One plug per listed row that is not a template row.
  void make_plugs_from_interface();
  // Engine start: a module of the registered type of that name, with one plug per row of its
  // interface (template rows make none), and this module's master. An unknown name, or a type
  // without a DSP side, is reported (through the master, else the message service) and makes none.
  std::unique_ptr<ug_base> create_module(const std::string& type_name);
  // The registry's lookup of a type's DSP object by name, installed by the document side.
  using named_module_maker = std::unique_ptr<ug_base> (*)(const std::string& type_name);
  static void set_named_module_maker(named_module_maker maker);
  // At open: every audio input that nothing feeds reads a shared block of 0 V, never written.
  void feed_unwired_audio_inputs();

  // Render: sends the state on the output to every module it feeds.
  void set_output_state(uint32_t time, UPlug* output, int32_t state);
  // Render: inserts e in time order, waking the module first when asked unless suspended; a
  // null e (the pool was full) changes nothing.
  void add_event(ug_event* e, bool wake);
  // Render.
  void wake();
  // Render: leaves the run list unless an event waits (or it already sleeps).
  void sleep_if_idle();
  // Render: the routine of a module whose outputs are static and written for a whole block.
  void process_sleep(int32_t offset, int32_t count) { sleep_if_idle(); }
  // Render: a module with static outputs writes them for this many more samples, then sleeps.
  void reset_sleep_countdown() { samples_before_sleep = GetMaster()->GetBlockSize(); }
  // Render: off the run list; events queue up without waking it until resume.
  virtual void suspend();
  // Render: back on the run list, unless it was sleeping and nothing waits for it.
  virtual void resume();
  // Render: calls fn on this module at time.
  template <class T>
  void run_at(uint32_t time, void (T::*fn)()) {
    add_event(GetMaster()->GetEventPool().AcquireCallback(time, UET_RUN_FUNCTION, this,
                                                          static_cast<event_callback::function>(fn)),
              true);
  }
  // Render.
  void queue_program_change(uint32_t time, int32_t program);
  // Render: every waiting record of the channel (-1 for all) becomes a "UET_MIDI" event.
  void queue_midi_events(midi_input& reader, int32_t channel);
  // Render: the document module refreshes its display on the GUI thread; repeated requests
  // before it has been served cost nothing.
  void request_gui_update();
  // GUI.
  void post_ui_notify(int32_t code, int32_t value);
  // Render: the text goes to the master's message queue as "<module> : <text>".
  void report_error(std::string_view text);

  // Graph building, at engine start. Connects source to destination (each through its proxy
  // chain), putting a summer of the input's datatype in front of an input that would get a
  // second source; null when no summer can be made for the datatype, when the wire does not run
  // from an output to an input, or when it brings another datatype to an input array (the graph
  // is then unchanged).
  connector* connect(UPlug* source, UPlug* destination);
  // A voice copy, placed right after this module in its clone chain; the caller owns it.
  virtual std::unique_ptr<ug_base> clone();
  // The steps of clone for a copy made elsewhere.
  void init_clone(ug_base* copy);
  // Wires this copy (in the voice of lookup) like primary.
  virtual void clone_connections(ug_base* primary, const CUGLookupList& lookup);
  // A polyphonic module's outputs reach their monophonic consumers through one summer each, which
  // every voice's copy then joins.
  void insert_voice_summers();

  void set_polyphonic(bool on) { SetFlags(UGF_POLYPHONIC, on); }

  // At open, never while the engine renders: the filled float or integer table of that name and
  // size, shared by every engine of the process and held by the engine's registry (the
  // application's); the first user in the process fills it (fill need not mark it filled). A table
  // whose entries depend on anything but its name and size (the sample rate: table_size_for_rate)
  // is not one of these.
  ULookup* create_shared_lookup(const std::string& name, int32_t size, const std::function<void(ULookup&)>& fill);
  ULookup_Integer* create_shared_lookup_int(const std::string& name, int32_t size,
                                            const std::function<void(ULookup_Integer&)>& fill);
  // The same for a table of a module's own kind.
  template <class T>
  T* create_shared_table(const std::string& name, int32_t size, const std::function<void(T&)>& fill) {
    return GetMaster()->GetLookupTables().Get<T>(name, size, fill);
  }
  // At open: the entries of the shared "Sine-C Interpolation" kernel, built on first use.
  const float* get_sinc_table();

  template <class T>
  void set_process_routine(void (T::*routine)(int32_t, int32_t)) {
    process_routine_ = static_cast<process_routine>(routine);
  }
  process_routine get_process_routine() const { return process_routine_; }
  // The routine every module starts with: renders nothing.
  void process_nothing(int32_t offset, int32_t count) {}

  USampBlock* get_output_block(int32_t audio_index) const { return output_blocks_[audio_index].get(); }
  int32_t get_num_audio_inputs() const { return num_audio_inputs_; }
  int32_t get_num_audio_outputs() const { return num_audio_outputs_; }
  float* get_input_data(int32_t audio_index) const { return input_data_[audio_index]; }
  float* get_output_data(int32_t audio_index) const { return output_data_[audio_index]; }

  // Run-list and graph state the master and the graph builder keep in the module itself.
  int32_t voice = -1;
  ug_container* parent_container = nullptr;
  ug_container* owning_container = nullptr;
  int32_t samples_before_sleep = 0;
  bool sleeping = false;
  int32_t sort_order = -1;
  ug_base* run_prev = nullptr;
  ug_base* run_next = nullptr;
  ug_base* next_clone = nullptr;
  DocumentModule* document_module = nullptr;
  SummerOwner* summer_owner = nullptr;

 protected:
  // Render.
  void handle_state_change(ug_event* e);

 private:
  void find_plugs_by_name(const std::string_view* names, UPlug** found, std::size_t count);
  // Graph building: tells that a wire of this module is left out, naming the module by its
  // document title (it is not yet open, so the title is taken now).
  void report_wire_left_out(std::string_view why);

  std::vector<std::unique_ptr<UPlug>> plugs_;
  process_routine process_routine_ = &ug_base::process_nothing;
  std::vector<std::unique_ptr<USampBlock>> output_blocks_;
  std::unique_ptr<USampBlock*[]> input_block_slots_;
  int32_t num_audio_inputs_ = 0;
  int32_t num_audio_outputs_ = 0;
  std::unique_ptr<float*[]> output_data_;
  std::unique_ptr<float*[]> input_data_;
  // The document module's title, taken at open: render may not ask the document for it.
  std::string title_;
};

// The factory pair every module class needs, written once: `class ug_vca : public ug_module<ug_vca>`,
// or `ug_module<ug_x, ug_y>` for a module built on another module class ug_y. create_instance is
// the module table's factory; new_instance makes the voice copies.
template <class Module, class Base = ug_base>
class ug_module : public Base {
 public:
  using Base::Base;

  static ug_base* create_instance() { return new Module; }
  ug_base* new_instance() override { return create_instance(); }
};
