#include "engine/ug_base.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>

#include "engine/document_module.h"
#include "engine/input_array.h"
#include "engine/midi_queue.h"
#include "engine/ug_container.h"
#include "platform/os/message_service.h"

namespace {

// The value a state change carries from its source at queuing time; text and double inputs
// copy from the source when the event is handled instead.
int32_t source_value(const UPlug* source) {
  if (!source->variable) return 0;
  switch (source->datatype) {
    case DT_ENUM: return *static_cast<const int16_t*>(source->variable);
    case DT_BOOL: return *static_cast<const uint8_t*>(source->variable);
    case DT_FLOAT: return std::bit_cast<int32_t>(*static_cast<const float*>(source->variable));
    default: return 0;
  }
}

// Only plain values are copied; audio and MIDI inputs already point at their source.
void copy_source_value(const UPlug* source, UPlug* input) {
  if (!source->variable || !input->variable) return;
  switch (source->datatype) {
    case DT_ENUM: *static_cast<int16_t*>(input->variable) = *static_cast<const int16_t*>(source->variable); break;
    case DT_BOOL: *static_cast<uint8_t*>(input->variable) = *static_cast<const uint8_t*>(source->variable); break;
    case DT_FLOAT: *static_cast<float*>(input->variable) = *static_cast<const float*>(source->variable); break;
    case DT_DOUBLE: *static_cast<double*>(input->variable) = *static_cast<const double*>(source->variable); break;
    case DT_TEXT:
      *static_cast<std::string*>(input->variable) = *static_cast<const std::string*>(source->variable);
      break;
    default: break;
  }
}

}  // namespace

ug_base::ug_base() = default;

ug_base::~ug_base() {
  while (!plugs_.empty()) plugs_.pop_back();
  output_blocks_.clear();
  input_block_slots_.reset();
  output_data_.reset();
  input_data_.reset();
  ClearEvents();
}

UPlug* ug_base::find_plug_by_name(std::string_view name) {
  UPlug* found = nullptr;
  find_plugs_by_name(&name, &found, 1);
  return found;
}

void ug_base::find_plugs_by_name(const std::string_view* names, UPlug** found, std::size_t count) {
  std::vector<InterfaceObject> rows;
  list_interface(rows);
  for (std::size_t n = 0; n < count; ++n) {
    found[n] = nullptr;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].GetName() != names[n]) continue;
      if (i < plugs_.size()) found[n] = plugs_[i].get();
      break;
    }
  }
}

void ug_base::make_plugs_from_interface() {
  std::vector<InterfaceObject> rows;
  rows.reserve(32);
  {
    const plug_row::texts_left_out plugs_read_no_text;
    list_interface(rows);
  }
  for (const InterfaceObject& row : rows)
    if (!(row.GetFlags() & IO_TEMPLATE)) add_plug(std::make_unique<UPlug>(this, row));
}

namespace {
std::atomic<ug_base::named_module_maker> installed_module_maker{nullptr};
}  // namespace

void ug_base::set_named_module_maker(named_module_maker maker) { installed_module_maker.store(maker); }

std::unique_ptr<ug_base> ug_base::create_module(const std::string& type_name) {
  const named_module_maker maker = installed_module_maker.load();
  std::unique_ptr<ug_base> made = maker ? maker(type_name) : nullptr;
  if (!made) {
    const std::string text = "No module type \"" + type_name + "\" can be made: it is not registered.";
    if (GetMaster()) report_error(text);
    else os::show_message(text, os::message_icon::exclamation);
    return nullptr;
  }
  made->SetMaster(GetMaster());
  made->make_plugs_from_interface();
  return made;
}

void ug_base::feed_unwired_audio_inputs() {
  static USampBlock silence;
  for (auto& p : plugs_)
    if (p->direction == DR_IN && p->datatype == DT_FSAMPLE && p->variable && !p->GetSampleBlock())
      *static_cast<USampBlock**>(p->variable) = &silence;
}

void ug_base::allocate_sample_blocks() {
  num_audio_inputs_ = num_audio_outputs_ = 0;
  for (auto& p : plugs_) {
    if (p->datatype != DT_FSAMPLE) continue;
    if (p->direction == DR_OUT) ++num_audio_outputs_;
    else if (p->direction == DR_IN) ++num_audio_inputs_;
  }
  output_blocks_.clear();
  input_block_slots_.reset(new USampBlock*[num_audio_inputs_]());
  int32_t in = 0;
  for (auto& p : plugs_) {
    if (p->datatype != DT_FSAMPLE) continue;
    if (p->direction == DR_OUT) {
      output_blocks_.push_back(std::make_unique<USampBlock>());
      p->variable = output_blocks_.back().get();
    } else if (p->direction == DR_IN) {
      p->variable = &input_block_slots_[in++];
    }
  }
}

void ug_base::open() {
  if (document_module) title_ = document_module->GetTitle();
  samples_before_sleep = GetMaster()->GetBlockSize();
  GetMaster()->ActivateModule(this);

  input_data_.reset(new float*[num_audio_inputs_]());
  output_data_.reset(new float*[num_audio_outputs_]());
  for (int32_t i = 0; i < num_audio_inputs_; ++i)
    input_data_[i] = input_block_slots_[i] ? input_block_slots_[i]->GetBlock() : nullptr;
  for (int32_t i = 0; i < num_audio_outputs_; ++i) output_data_[i] = output_blocks_[i]->GetBlock();
  for (auto& p : plugs_)
    if (p->buffer_member && p->datatype == DT_FSAMPLE) *p->buffer_member = p->GetSamplePointer();

  // Every connected input gets one state change before the first sample, which is where the
  // module picks its first routine.
  for (auto& p : plugs_) {
    if (p->direction != DR_IN) continue;
    for (connector* c : p->connections) {
      queue_state_change(clock_, c, std::max(c->from->state, static_cast<int32_t>(ST_ONE_OFF)));
      copy_source_value(c->from, p.get());
    }
  }
  SetFlags(UGF_OPEN, true);
}

void ug_base::close() {
  input_data_.reset();
  output_data_.reset();
  SetFlags(UGF_OPEN, false);
}

// Render.
void ug_base::process_block(int32_t count) {
  uint32_t now, block_start;
  if (const AudioMasterInterface::clock_words* words = GetClockWords()) {
    now = words->sample_clock;
    block_start = words->block_start;
  } else {
    now = GetMaster()->GetSampleClock();
    block_start = GetMaster()->GetBlockStart();
  }
  int32_t offset = static_cast<int32_t>(now - block_start);
  int32_t remaining = count;
  // A voice resumed by a note inside this piece starts at the note's sample, wherever the host's
  // buffers happen to cut the block.
  const int32_t lead = static_cast<int32_t>(clock_ - now);
  if (lead > 0) {
    const int32_t skipped = std::min(lead, count);
    offset += skipped;
    remaining -= skipped;
  }
  const uint32_t end = clock_ + static_cast<uint32_t>(remaining);

  while (ug_event* e = FirstEvent()) {
    // Due at the piece end or later: it waits for a later piece, even when this piece is empty.
    if (!sample_time_before(e->time, end)) break;
    // Late events (dated before the clock) are handled at once, never as a negative span.
    if (sample_time_before(clock_, e->time)) {
      const int32_t span = static_cast<int32_t>(e->time - clock_);
      (this->*process_routine_)(offset, span);
      offset += span;
      remaining -= span;
      clock_ += static_cast<uint32_t>(span);
    }
    TakeFirstEvent();
    HandleEvent(e);
    EventPool::Free(e);
  }
  (this->*process_routine_)(offset, remaining);
  clock_ = end;
}

// Render.
void ug_base::HandleEvent(ug_event* e) {
  switch (e->type) {
    case UET_STAT_CHANGE: handle_state_change(e); break;
    case UET_RUN_FUNCTION:
      if (e->payload) static_cast<event_callback*>(e->payload)->Call();
      e->payload = nullptr;
      break;
    case UET_UI_NOTIFY: OnUiNotify(e->param, e->value); break;
    default: break;
  }
}

// Render.
void ug_base::handle_state_change(ug_event* e) {
  auto* c = static_cast<connector*>(e->payload);
  UPlug* input = c->to;
  input->state = e->param;
  if (input->variable) {
    switch (input->datatype) {
      case DT_ENUM: *static_cast<int16_t*>(input->variable) = static_cast<int16_t>(e->value); break;
      case DT_BOOL: *static_cast<uint8_t*>(input->variable) = e->value != 0 ? 1 : 0; break;
      case DT_FLOAT: *static_cast<float*>(input->variable) = std::bit_cast<float>(e->value); break;
      case DT_TEXT:
      case DT_DOUBLE: copy_source_value(c->from, input); break;
      default: break;
    }
  }
  on_plug_state_change(e->time, c, e->param);
  if (input->state == ST_ONE_OFF) input->state = ST_STOP;
}

// Render.
void ug_base::OnUiNotify(int32_t code, int32_t value) {
  // Code 6 goes to a hook of the master that does nothing.
  if (code != 1) return;
  for (auto& p : plugs_) {
    if (p->direction == DR_OUT && (p->flags & PF_VALUE_CHANGED)) {
      set_output_state(clock_, p.get(), ST_ONE_OFF);
      p->flags &= ~PF_VALUE_CHANGED;
    }
  }
}

// Render.
void ug_base::set_output_state(uint32_t time, UPlug* output, int32_t state) {
  output->state = state;
  for (connector* c : output->connections) c->to->module->queue_state_change(time, c, state);
  if (output->state == ST_ONE_OFF) output->state = ST_STOP;
}

// Render.
void ug_base::queue_state_change(uint32_t time, connector* c, int32_t state) {
  ug_event* e = NewEvent(time, UET_STAT_CHANGE, state, source_value(c->from), c);
  if (HasFlag(UGF_SUSPENDED)) {
    // A sleeping voice must not pile up changes from a source that keeps changing.
    DropStaleStateChanges(c);
    add_event(e, false);
  } else {
    add_event(e, true);
  }
}

// Render.
void ug_base::add_event(ug_event* e, bool wake_module) {
  // Null when the pool was full: the event is lost, and nothing waits for it.
  if (!e) return;
  if (wake_module && !HasFlag(UGF_SUSPENDED)) wake();
  InsertEvent(e);
}

// Render.
void ug_base::wake() {
  GetMaster()->WakeModule(this);
  sleeping = false;
}

// Render.
void ug_base::sleep_if_idle() {
  if (HasEvents() || sleeping) return;
  GetMaster()->RemoveModule(this);
  sleeping = true;
}

// Render.
void ug_base::suspend() {
  GetMaster()->RemoveModule(this);
  SetFlags(UGF_SUSPENDED, true);
}

// Render.
void ug_base::resume() {
  CatchUpClock();
  SetFlags(UGF_SUSPENDED, false);
  if (sleeping) {
    if (HasEvents()) wake();
  } else {
    GetMaster()->ActivateModule(this);
  }
  if (samples_before_sleep > 0) reset_sleep_countdown();
}

// Render.
void ug_base::queue_program_change(uint32_t time, int32_t program) {
  add_event(NewEvent(time, UET_PROG_CHANGE, program, 0, nullptr), true);
}

// Render.
void ug_base::queue_midi_events(midi_input& reader, int32_t channel) {
  while (!reader.AtEnd()) {
    const midi_fifo_record r = reader.Pop();
    const uint32_t status = r.message & 0xff;
    if (channel == -1 || static_cast<int32_t>(status & 0x0f) == channel || (status & 0xf0) == 0xf0)
      add_event(NewEvent(r.time, UET_MIDI, static_cast<int32_t>(r.message), 0, nullptr), true);
  }
}

// Render.
void ug_base::request_gui_update() {
  if (document_module) GetMaster()->RequestGuiUpdate(document_module);
}

// GUI.
void ug_base::post_ui_notify(int32_t code, int32_t value) { GetMaster()->Post(this, code, value); }

namespace {

// The class name of a mangled type name without allocating: a plain class is its length then its
// name ("9ug_vst_in"); a nested or templated one keeps its mangled form.
std::string_view plain_class_name(std::string_view mangled) {
  size_t digits = 0;
  size_t length = 0;
  while (digits < mangled.size() && mangled[digits] >= '0' && mangled[digits] <= '9' && digits < 4)
    length = length * 10 + static_cast<size_t>(mangled[digits++] - '0');
  if (digits == 0 || length != mangled.size() - digits) return mangled;
  return mangled.substr(digits);
}

}  // namespace

// Render: the text is formatted on the stack and queued without allocating.
void ug_base::report_error(std::string_view text) {
  // A module without a document module, or not yet open, is named by its class.
  const std::string_view name = title_.empty() ? plain_class_name(typeid(*this).name()) : std::string_view(title_);
  char line[512];
  const int n = std::snprintf(line, sizeof line, "%.*s : %.*s", static_cast<int>(name.size()), name.data(),
                              static_cast<int>(text.size()), text.data());
  if (GetMaster() && n > 0)
    GetMaster()->ReportMessage(std::string_view(line, std::min<std::size_t>(n, sizeof line - 1)));
}

void ug_base::report_wire_left_out(std::string_view why) {
  if (title_.empty() && document_module) title_ = document_module->GetTitle();
  report_error(why);
}

connector* ug_base::connect(UPlug* source, UPlug* destination) {
  UPlug* s = source->resolve_proxy();
  UPlug* d = destination->resolve_proxy();

  // A damaged patch can wire into an output or out of an input; such a wire would write one
  // plug's storage as the other's, so it is left out.
  if (!s->IsOutput() || d->IsOutput()) {
    const UPlug* facing_wrong = s->IsOutput() ? d : s;
    facing_wrong->module->report_wire_left_out("a wire that does not run from an output to an input is left out");
    return nullptr;
  }

  if (d->flags & PF_MANY_CONNECTIONS) {
    // An input array reads every source as one of its own kind.
    if (s->datatype != d->datatype) {
      s->module->report_wire_left_out("a wire between plugs of different kinds is left out");
      return nullptr;
    }
    connector* c = connector::make(s, d);
    static_cast<BaseInputArray*>(d->variable)->add(c);
    if (d->datatype != DT_MIDI && d->direction != DR_PARAMETER && s->state < ST_ONE_OFF) s->state = ST_ONE_OFF;
    return c;
  }

  if (!d->connections.empty()) {
    // The summer is of the input's kind, so that a source of another kind is left out of it.
    ug_base* summer = summer_owner ? summer_owner->create_summer(d->datatype) : nullptr;
    if (!summer) return nullptr;
    UPlug* earlier = d->connections.front()->from;
    connector::remove(d->connections.front());
    UPlug* sum_in = summer->get_plug(1);
    connect(s, sum_in);
    connect(earlier, sum_in);
    d->proxy = sum_in;
    s = summer->get_plug(0);
  }

  connector* c = connector::make(s, d);
  if (s->variable && d->variable) {
    if (s->datatype != d->datatype) {
      // Mismatched plugs share nothing.
    } else if (s->datatype == DT_FSAMPLE) *static_cast<USampBlock**>(d->variable) = s->GetSampleBlock();
    else if (s->datatype == DT_MIDI)
      static_cast<midi_input*>(d->variable)->Attach(static_cast<midi_output*>(s->variable));
    else copy_source_value(s, d);
  }
  if (d->datatype != DT_MIDI && d->direction != DR_PARAMETER && s->state < ST_ONE_OFF) s->state = ST_ONE_OFF;
  return c;
}

bool ug_base::has_polyphony_input() {
  for (auto& p : plugs_)
    if ((p->flags & PF_POLYPHONIC_INPUT) && (p->flags & PF_FROM_NOTE_SOURCE)) return true;
  return false;
}

void ug_base::assign_voice_downstream(int32_t voice_number) {
  if (HasFlag(UGF_NO_POLYPHONY) || voice == voice_number || voice == 0) return;
  voice = voice == -1 ? voice_number : 0;
  for (auto& p : plugs_) {
    if (!p->IsOutput()) continue;
    for (connector* c : p->connections) c->to->module->assign_voice_downstream(voice);
  }
}

ug_base* ug_base::primary_instance() {
  ug_base* primary = document_module ? document_module->GetDspUnit() : nullptr;
  return primary ? primary : this;
}

ULookup* ug_base::create_shared_lookup(const std::string& name, int32_t size,
                                       const std::function<void(ULookup&)>& fill) {
  return create_shared_table<ULookup>(name, size, fill);
}

ULookup_Integer* ug_base::create_shared_lookup_int(const std::string& name, int32_t size,
                                                   const std::function<void(ULookup_Integer&)>& fill) {
  return create_shared_table<ULookup_Integer>(name, size, fill);
}

const float* ug_base::get_sinc_table() {
  return create_shared_lookup(kSincTableName, -1, fill_sinc_interpolation)->GetEntries();
}

Voice* ug_base::get_voice() const {
  if (!parent_container || voice < 0 || voice >= parent_container->voice_count()) return nullptr;
  return &parent_container->voice_at(voice);
}
