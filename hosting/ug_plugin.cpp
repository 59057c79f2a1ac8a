#include "hosting/ug_plugin.h"

#include <algorithm>
#include <cstring>

#include "engine/audio_master.h"
#include "engine/event_pool.h"
#include "engine/uplug.h"
#include "engine/utilities.h"
#include "hosting/module_info_plugin.h"
#include "platform/os/message_service.h"

ug_plugin::ug_plugin() { midi_out_.SetOwner(this); }

ug_plugin::~ug_plugin() {
  // A module that never ran (the one a type is read from, a voice of an engine that failed to
  // start) still closes its plug-in, once.
  if (!closed_) dispatch(rvp::kClose);
  text_pins_.clear();
  if (registry_entry_) plugin_list_remove(this);
}

std::unique_ptr<ug_base> ug_plugin::clone() {
  std::unique_ptr<ug_base> copy;
  if (registry_entry_) copy = registry_entry_->CreateDspObject();
  // A voice whose plug-in will not bind plays silence on the plugs of voice 0: the container
  // wires every voice alike.
  if (!copy) copy.reset(new_instance());
  init_clone(copy.get());
  return copy;
}

intptr_t ug_plugin::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  if (!descriptor_ || !descriptor_->dispatcher) return 0;
  return descriptor_->dispatcher(descriptor_, opcode, index, value, ptr, opt);
}

void ug_plugin::resume() {
  ug_base::resume();
  dispatch(rvp::kResume);
}

void ug_plugin::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
  // The plug-in reads its text inputs through its own variables: point them at the patch's texts
  // before it starts.
  for (const auto& pin : text_pins_) publish_text(*pin);
  dispatch(rvp::kSampleRate, 0, 0, nullptr, get_sample_rate());
  dispatch(rvp::kBlockSize, 0, GetMaster()->GetBlockSize());
  dispatch(rvp::kStart, 0, 1);
}

void ug_plugin::close() {
  for (const auto& pin : text_pins_)
    if (pin->target) *pin->target = nullptr;
  text_pins_.clear();
  if (!closed_) dispatch(rvp::kClose);
  closed_ = true;
  ug_base::close();
}

ug_plugin::text_pin* ug_plugin::find_text_pin(int32_t pin) {
  for (const auto& record : text_pins_)
    if (record->pin == pin) return record.get();
  return nullptr;
}

void ug_plugin::list_interface(std::vector<InterfaceObject>& rows) {
  // Without a descriptor (the stand-in "Plugin", or a library that did not bind) there are no
  // rows: the plugs a stored module brings stay as they are read, and the module plays nothing.
  if (!descriptor_) return;
  for (int32_t b = 0; b < kMaxPins; ++b) {
    rvp::pin_record pin{};
    if (dispatch(rvp::kPinInfo, b, 0, &pin) == 0) break;
    plug_row row(pin.name ? pin.name : "");
    row.value(pin.default_value ? pin.default_value : "").list(pin.list ? pin.list : "");
    int32_t flags = pin.flags;
    switch (pin.direction) {
      case DR_OUT: row.out(); break;
      case DR_CONTAINER_IO: row.container_io(); break;
      case DR_PARAMETER: row.parameter(); break;
      default: row.in(); break;
    }
    switch (pin.datatype) {
      case DT_FSAMPLE:
        row.audio(static_cast<float**>(pin.variable));
        if (!(flags & IO_NEVER_POLYPHONIC)) flags |= IO_POLYPHONIC_INPUT;
        break;
      case DT_TEXT: {
        text_pin* record = find_text_pin(b);
        if (!record) {
          text_pins_.push_back(std::make_unique<text_pin>(text_pin{
              b, {}, std::make_unique<char[]>(kMaxTextLength + 1), static_cast<const char**>(pin.variable)}));
          record = text_pins_.back().get();
          record->value.reserve(kMaxTextLength);
        }
        row.text(&record->value);
        break;
      }
      case DT_MIDI:
        if (pin.direction == DR_OUT) {
          if (midi_out_pin_ >= 0) os::show_message("Only one MIDI input supported at present");
          else midi_out_pin_ = b;
          row.midi(&midi_out_);
        } else {
          if (has_midi_input_) os::show_message("Only one MIDI input supported at present");
          has_midi_input_ = true;
          row.midi(&midi_in_);
        }
        break;
      case DT_ENUM: row.choice(static_cast<int16_t*>(pin.variable)); break;
      case DT_BOOL: row.boolean(static_cast<bool*>(pin.variable)); break;
      case DT_DOUBLE: row.real(static_cast<double*>(pin.variable)); break;
      default: row.number(static_cast<float*>(pin.variable)); break;
    }
    row.flags(flags);
    rows.push_back(row);
  }
}

// Render.
void ug_plugin::process_block(int32_t count) {
  if (has_midi_input_) queue_midi_events(midi_in_, -1);
  // The stretch's place within the engine block: the plug-in indexes its buffers from there.
  const int32_t offset = static_cast<int32_t>(GetMaster()->GetSampleClock() - GetBlockStartTime());
  const uint32_t end = clock_ + static_cast<uint32_t>(count);
  while (ug_event* e = FirstEvent()) {
    if (!sample_time_before(e->time, end)) break;
    TakeFirstEvent();
    rvp::event_record record{e->time, e->type, e->param, e->value, reinterpret_cast<intptr_t>(e->payload)};
    if (e->type == UET_STAT_CHANGE && e->payload) {
      // The plug's variable (the plug-in's own) takes the value as the engine gives it to every
      // module, so that the plug-in reads it as it handles the event.
      const UPlug* input = static_cast<connector*>(e->payload)->to;
      handle_state_change(e);
      if (input->datatype == DT_TEXT)
        if (text_pin* text = find_text_pin(input->GetIndex())) publish_text(*text);
      record.parameter = e->param;
      record.data = input->GetIndex();
    }
    dispatch(rvp::kEvent, 0, 0, &record);
    EventPool::Free(e);
  }
  if (descriptor_ && descriptor_->process) descriptor_->process(descriptor_, offset, count);
  clock_ = end;
}

// Render, as a rule: the plug-in calls it from its processing, so the text's room is made when the
// pin is listed and a longer text is cut to what the plug-in is ever handed.
void ug_plugin::set_text(int32_t pin, const char* text) {
  text_pin* record = find_text_pin(pin);
  if (!record) return;
  const size_t length = text ? strnlen(text, kMaxTextLength) : 0;
  record->value.assign(text ? text : "", length);
  publish_text(*record);
}

// Render: the copy has room for the longest text a plug-in is handed.
void ug_plugin::publish_text(text_pin& record) {
  const size_t length = std::min(record.value.size(), kMaxTextLength);
  std::memcpy(record.copy.get(), record.value.data(), length);
  record.copy[length] = 0;
  if (record.target) *record.target = record.copy.get();
}

// Render (inside the plug-in's calls), or while the type is read.
intptr_t ug_plugin::host_callback(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  const auto time = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ptr));
  const bool pin_ok = index >= 0 && index < plug_count();
  switch (opcode) {
    case rvp::kHostSetOutputState:
      if (pin_ok) get_plug(index)->SetState(time, static_cast<int32_t>(value));
      return 0;
    case rvp::kHostIsConnected:
      if (!pin_ok) return 0;
      return get_plug(index)->IsOutput() ? get_plug(index)->IsConnected() : get_plug(index)->IsFedByModule();
    case rvp::kHostSetText: set_text(index, reinterpret_cast<const char*>(value)); return 0;
    case rvp::kHostSampleClock: return clock_;
    case rvp::kHostSendMidi:
      if (midi_out_pin_ >= 0 && midi_out_pin_ < plug_count()) {
        midi_out_.Push({time, 0, static_cast<uint32_t>(value)});
        get_plug(midi_out_pin_)->WakeConnectedModules();
      }
      return 0;
    case rvp::kHostAudioInputs: return get_num_audio_inputs();
    case rvp::kHostAudioOutputs: return get_num_audio_outputs();
    case rvp::kHostPinBuffer: return pin_ok ? reinterpret_cast<intptr_t>(get_plug(index)->GetSamplePointer()) : 0;
    case rvp::kHostBlockStart: return GetMaster() ? GetBlockStartTime() : 0;
    case rvp::kHostTimeInfo:
      if (auto* master = dynamic_cast<RvAudioMaster*>(GetMaster()))
        return reinterpret_cast<intptr_t>(master->GetTimeInfo(static_cast<int32_t>(value)));
      return 0;
    default: return 0;
  }
}

int32_t ug_plugin::count_pins() {
  for (int32_t b = 0; b <= kMaxPins; ++b) {
    rvp::pin_record pin{};
    if (dispatch(rvp::kPinInfo, b, 0, &pin) == 0) return b;
  }
  return -1;
}

std::string ug_plugin::get_unique_id() {
  char text[rvp::kInfoTextSize] = {};
  dispatch(rvp::kUniqueId, 0, 0, text);
  text[rvp::kInfoTextSize - 1] = 0;
  return text;
}

std::string ug_plugin::get_name() {
  char text[rvp::kInfoTextSize] = {};
  dispatch(rvp::kName, 0, 0, text);
  text[rvp::kInfoTextSize - 1] = 0;
  return text;
}
