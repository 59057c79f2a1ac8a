#include "hosting/ug_vst_plugin.h"

#include <algorithm>
#include <cstring>

#include "engine/audio_master.h"
#include "engine/event_pool.h"
#include "engine/utilities.h"
#include "hosting/parameter_vst.h"
#include "hosting/vst_wrapper.h"

namespace {

// Around every call render makes into the module's plug-in (processing, events, the parameters
// MIDI moves): its host calls from this thread then take the render side's road. A scope inside
// another of the same module leaves the outer one in force.
class processing_scope {
 public:
  processing_scope(VST_Wrapper* wrapper, ug_vst_plugin* module)
      : wrapper_(wrapper && wrapper->ProcessingModuleOfThisThread() != module ? wrapper : nullptr) {
    if (wrapper_) wrapper_->BeginProcessing(module);
  }
  ~processing_scope() {
    if (wrapper_) wrapper_->EndProcessing();
  }
  processing_scope(const processing_scope&) = delete;
  processing_scope& operator=(const processing_scope&) = delete;

 private:
  VST_Wrapper* wrapper_;
};

constexpr int32_t kStagingFloats = 64;

}  // namespace

ug_vst_plugin::ug_vst_plugin() {
  SetFlags(UGF_NO_POLYPHONY, true);
  midi_out_.SetOwner(this);
}

ug_vst_plugin::~ug_vst_plugin() { events_.Free(); }

void ug_vst_plugin::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row("MIDI In").in().midi(&midi_in_).help("MIDI Input Plug"));
  rows.push_back(plug_row("Channel")
                     .in()
                     .choice(&channel_)
                     .value("0")
                     .list(kMidiChannelList)
                     .flags(IO_POLYPHONIC_INPUT | IO_IGNORE_PROGRAM_CHANGE)
                     .help("MIDI Channel"));
  rows.push_back(plug_row("MIDI Out").out().midi(&midi_out_).help("MIDI Output Plug"));
  rows.push_back(plug_row("Signal in").in().audio().value("0").flags(IO_POLYPHONIC_INPUT | IO_TEMPLATE));
  rows.push_back(plug_row("Signal Out").out().audio().flags(IO_TEMPLATE));
  rows.push_back(plug_row("ProcessReplacing Fix")
                     .parameter()
                     .boolean(&replacing_fix_)
                     .value("0")
                     .help("Some Plugins malfunction in 'ProcessReplacing' mode. This works around the 'bug'"));
  rows.push_back(plug_row("Data Alignment Fix")
                     .parameter()
                     .boolean(&alignment_fix_)
                     .value("0")
                     .help("Some Plugins expect audio aligned in memory. This fixes the problem (with some "
                           "performance overhead)"));
  rows.push_back(plug_row("MIDI Automation")
                     .parameter()
                     .boolean(&automation_)
                     .value("0")
                     .help("Enables Automation of incoming MIDI to plugin's paramters"));
}

void ug_vst_plugin::set_plugin(VST_Wrapper* wrapper, vst_parameter_slot* slots, int32_t slot_count,
                               std::atomic<bool>* automated) {
  wrapper_ = wrapper;
  automated_ = automated;
  slots_ = slots;
  slot_count_ = slots ? slot_count : 0;
}

void ug_vst_plugin::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
  master_ = dynamic_cast<RvAudioMaster*>(GetMaster());
  input_fill_ = 0;
  output_read_ = kAlignedBlock;
  reblocked_output_ = false;
  rpn_ = nrpn_ = -1;
  scanned_until_ = clock_;
  set_process_routine(&ug_vst_plugin::process_sleep);
  if (!wrapper_ || !wrapper_->IsLoaded()) return;
  effect_ = wrapper_->GetEffect();
  plugin_inputs_count_ = std::max(0, effect_->numInputs);
  plugin_outputs_count_ = std::max(0, effect_->numOutputs);
  plugin_inputs_.reset(new float*[static_cast<size_t>(std::max(1, plugin_inputs_count_))]());
  plugin_outputs_.reset(new float*[static_cast<size_t>(std::max(1, plugin_outputs_count_))]());
  staging_inputs_.reset(new float[static_cast<size_t>(kStagingFloats * std::max(1, plugin_inputs_count_))]());
  staging_outputs_.reset(new float[static_cast<size_t>(kStagingFloats * std::max(1, plugin_outputs_count_))]());
  // Silence for inputs, then a sink for outputs, that the module has no plug for.
  spare_block_.reset(new float[2 * static_cast<size_t>(kEngineBlockSize)]());
  events_.Reserve(kEventRoom);
  automated_parameters_ = std::clamp(effect_->numParams, 0, slot_count_);
  midi_values_.reset(new uint16_t[static_cast<size_t>(std::max(1, automated_parameters_))]());
  controller_slots_.reset(new int32_t[static_cast<size_t>(4 * std::max(1, automated_parameters_))]());
  start_plugin();
  build_automation_map();
}

void ug_vst_plugin::start_plugin() {
  const float rate = GetMaster()->GetSampleRate();
  const int32_t block = GetMaster()->GetBlockSize();
  wrapper_->SetSampleRate(rate);
  wrapper_->SetBlockSize(block);
  wrapper_->Resume();
  wrapper_->SetSampleRate(rate);
  wrapper_->SetBlockSize(block);
  started_ = true;
  for (int32_t i = 0; i < plug_count(); ++i)
    if (get_plug(i)->direction == DR_OUT) set_output_state(clock_, get_plug(i), ST_RUN);
  choose_process_routine();
}

void ug_vst_plugin::close() {
  if (started_ && wrapper_ && wrapper_->IsLoaded()) wrapper_->Suspend();
  started_ = false;
  effect_ = nullptr;
  ug_base::close();
}

// Render.
void ug_vst_plugin::choose_process_routine() {
  if (!started_) return;
  chosen_replacing_fix_ = replacing_fix_;
  // Blocks of 32 switched on while running start afresh, as at open: what an earlier spell of
  // them left in the staging buffers is no sound of now.
  if (alignment_fix_ && !chosen_alignment_fix_) {
    input_fill_ = 0;
    output_read_ = kAlignedBlock;
    reblocked_output_ = false;
  }
  chosen_alignment_fix_ = alignment_fix_;
  // A plug-in that has only one of the two entries is called through that one (the load refuses
  // one with neither).
  const bool replacing = effect_->process == nullptr ||
                         (wrapper_->CanReplacing() && !replacing_fix_ && effect_->processReplacing != nullptr);
  if (alignment_fix_) {
    for (int32_t i = 0; i < plugin_inputs_count_; ++i) plugin_inputs_[i] = &staging_inputs_[kStagingFloats * i];
    for (int32_t i = 0; i < plugin_outputs_count_; ++i) {
      plugin_outputs_[i] = &staging_outputs_[kStagingFloats * i + kAlignedBlock];
      std::fill_n(plugin_outputs_[i], kAlignedBlock, 0.0f);
    }
    if (replacing) set_process_routine(&ug_vst_plugin::process_reblocked_replacing);
    else set_process_routine(&ug_vst_plugin::process_reblocked_accumulating);
  } else if (replacing) {
    set_process_routine(&ug_vst_plugin::process_direct_replacing);
  } else {
    set_process_routine(&ug_vst_plugin::process_direct_accumulating);
  }
}

// Render.
void ug_vst_plugin::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const int32_t index = c->to->GetIndex();
  if (index == plug_count() - 3 || index == plug_count() - 2) choose_process_routine();
}

// Render: every call this side makes into the plug-in (its events and processing, and the
// parameters MIDI moves) comes from inside the scope, so that the host calls it makes from them
// take the render side's road.
void ug_vst_plugin::process_block(int32_t count) {
  processing_scope scope(wrapper_, this);
  if (started_) {
    if (replacing_fix_ != chosen_replacing_fix_ || alignment_fix_ != chosen_alignment_fix_)
      choose_process_routine();
    if (automation_ && controller_first_[128] > 0) scan_midi_automation(count);
    if (automated_ && automated_->load(std::memory_order_relaxed) && automated_->exchange(false))
      request_gui_update();
  }
  ug_base::process_block(count);
}

// Render.
void ug_vst_plugin::OnUiNotify(int32_t code, int32_t value) {
  if (code == kNotifyParameterMap) {
    build_automation_map();
    return;
  }
  ug_base::OnUiNotify(code, value);
}

// Render.
void ug_vst_plugin::HandleEvent(ug_event* e) {
  if (e->type == kEventControllerAutomation) automate(e->param, e->value);
  else ug_base::HandleEvent(e);
}

bool ug_vst_plugin::passes_channel(uint32_t message) const {
  return channel_ == -1 || static_cast<int32_t>(message & 0x0F) == channel_;
}

uint8_t ug_vst_plugin::status_passed_on(uint32_t message) const {
  const auto status = static_cast<uint8_t>(message & 0xFF);
  return channel_ == -1 ? status : static_cast<uint8_t>(status & 0xF0);
}

// Engine start, or render on the document's message: no allocation, the lists are ranges of one
// list sized at open.
void ug_vst_plugin::build_automation_map() {
  std::fill(std::begin(controller_first_), std::end(controller_first_), 0);
  if (!effect_ || !slots_) return;
  // The tables were sized at open: a plug-in that has grown its count since is mapped as it was.
  const int32_t parameters = automated_parameters_;
  int32_t counts[128] = {};
  auto for_each_list = [&](int32_t q, auto&& fn) {
    if (q < 0 || q > 127) return;
    fn(q);
    if (q < 32) fn(q + 32);
    if (q == 99 || q == 101) {
      fn(q - 1);
      fn(6);
      fn(38);
    }
  };
  for (int32_t i = 0; i < parameters; ++i)
    for_each_list(slots_[i].controller.load(), [&](int32_t k) { ++counts[k]; });
  int32_t total = 0;
  for (int32_t k = 0; k < 128; ++k) {
    controller_first_[k] = total;
    total += counts[k];
  }
  controller_first_[128] = total;
  int32_t fill[128];
  std::copy(std::begin(controller_first_), std::begin(controller_first_) + 128, fill);
  // Last parameter first, as the map has always listed them.
  for (int32_t i = parameters - 1; i >= 0; --i)
    for_each_list(slots_[i].controller.load(), [&](int32_t k) { controller_slots_[fill[k]++] = i; });
}

// Render: controllers of this piece that drive parameters become events at their times, so that
// the plug-in's parameter moves where the controller came; the message itself is withheld from
// the plug-in when it is collected.
void ug_vst_plugin::scan_midi_automation(int32_t count) {
  const midi_output* queue = midi_in_.GetQueue();
  if (!queue || queue->GetCapacity() <= 0) return;
  const uint32_t end = clock_ + static_cast<uint32_t>(count);
  const int32_t delay = alignment_fix_ ? kAlignedBlock : 0;
  // With the alignment fix, records of this piece may wait in the queue into the next one: each
  // is looked at once.
  const uint32_t from = scanned_until_;
  scanned_until_ = end;
  for (int32_t at = midi_in_.GetPosition(); at != queue->GetWriteIndex(); at = (at + 1) % queue->GetCapacity()) {
    const midi_fifo_record r = queue->PeekAt(at);
    if (!sample_time_before(r.time, end)) break;
    if (sample_time_before(r.time, from)) continue;
    if (!passes_channel(r.message) || status_passed_on(r.message) != 0xB0) continue;
    const int32_t controller = static_cast<int32_t>(r.message >> 8 & 0x7F);
    if (controller_first_[controller + 1] == controller_first_[controller]) continue;
    const uint32_t time = sample_time_before(r.time, clock_) ? clock_ : r.time;
    add_event(
        GetMaster()->GetEventPool().Acquire(time + static_cast<uint32_t>(delay), kEventControllerAutomation,
                                            controller, static_cast<int32_t>(r.message >> 16 & 0x7F), nullptr),
        true);
  }
}

// Render.
void ug_vst_plugin::automate(int32_t k, int32_t v) {
  auto set_low = [v](int16_t& number) {
    number = static_cast<int16_t>((std::max<int16_t>(number, 0) & 0x3F80) | v);
  };
  auto set_high = [v](int16_t& number) {
    number = static_cast<int16_t>((std::max<int16_t>(number, 0) & 0x7F) | v << 7);
  };
  switch (k) {
    case 98:
      set_low(nrpn_);
      rpn_ = -1;
      return;
    case 99:
      set_high(nrpn_);
      rpn_ = -1;
      return;
    case 100:
      set_low(rpn_);
      nrpn_ = -1;
      return;
    case 101:
      set_high(rpn_);
      nrpn_ = -1;
      return;
    default: break;
  }
  if (!effect_ || k < 0 || k > 127) return;
  bool moved = false;
  for (int32_t at = controller_first_[k]; at < controller_first_[k + 1]; ++at) {
    const int32_t i = controller_slots_[at];
    int32_t q = slots_[i].controller.load(std::memory_order_relaxed);
    if ((q == 99 || q == 101) && slots_[i].nrpn.load(std::memory_order_relaxed) == nrpn_) q = 6;
    if (k == q) midi_14bit_set_high(midi_values_[i], v);
    else if (q < 32 && k == q + 32) midi_14bit_set_low(midi_values_[i], v);
    else continue;
    set_from_midi14(effect_, i, midi_values_[i], slots_[i]);
    moved = true;
  }
  if (moved) request_gui_update();
}

// Render: allocates nothing; the events of the last call are dropped only now, so they stay valid
// while the plug-in processes, and a stretch with more events than the block holds drops the rest.
void ug_vst_plugin::collect_midi_events(uint32_t start, int32_t length) {
  events_.Clear();
  while (!midi_in_.AtEnd()) {
    const midi_fifo_record peeked = midi_in_.Peek();
    const int32_t offset = static_cast<int32_t>(peeked.time - start);
    if (offset >= length) break;
    const midi_fifo_record r = midi_in_.Pop();
    const uint32_t message = r.message;
    if ((message & 0xF0) == 0xF0 || !passes_channel(message)) continue;
    const uint8_t status = status_passed_on(message);
    const auto data1 = static_cast<uint8_t>(message >> 8 & 0xFF);
    const uint8_t kind = status & 0xF0;
    const auto data2 = kind == 0xC0 || kind == 0xD0 ? uint8_t{255} : static_cast<uint8_t>(message >> 16 & 0xFF);
    if (automation_ && status == 0xB0 && data1 < 128 && controller_first_[data1 + 1] > controller_first_[data1])
      continue;
    if (events_.Count() >= events_.Capacity()) continue;
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = kVstMidiEventByteSize;
    event.deltaFrames = std::max(offset, 0);
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    events_.Append(event);
  }
}

// Render.
void ug_vst_plugin::call_plugin(bool replacing, int32_t count) {
  processing_scope scope(wrapper_, this);
  if (events_.Count() > 0) effect_->dispatcher(effect_, effProcessEvents, 0, 0, events_.Events(), 0.0f);
  if (replacing) effect_->processReplacing(effect_, plugin_inputs_.get(), plugin_outputs_.get(), count);
  else effect_->process(effect_, plugin_inputs_.get(), plugin_outputs_.get(), count);
}

// Render.
void ug_vst_plugin::link_direct(int32_t offset) {
  const int32_t inputs = get_num_audio_inputs();
  const int32_t outputs = get_num_audio_outputs();
  for (int32_t i = 0; i < plugin_inputs_count_; ++i)
    plugin_inputs_[i] = i < inputs ? get_input_data(i) + offset : spare_block_.get();
  for (int32_t i = 0; i < plugin_outputs_count_; ++i)
    plugin_outputs_[i] = i < outputs ? get_output_data(i) + offset : spare_block_.get() + kEngineBlockSize;
}

// Render.
void ug_vst_plugin::zero_plugin_outputs(int32_t count) {
  for (int32_t i = 0; i < plugin_outputs_count_; ++i) std::fill_n(plugin_outputs_[i], count, 0.0f);
}

// Render.
void ug_vst_plugin::process_direct_replacing(int32_t offset, int32_t count) {
  collect_midi_events(clock_, count);
  link_direct(offset);
  call_plugin(true, count);
}

// Render.
void ug_vst_plugin::process_direct_accumulating(int32_t offset, int32_t count) {
  collect_midi_events(clock_, count);
  link_direct(offset);
  zero_plugin_outputs(count);
  call_plugin(false, count);
}

// Render.
void ug_vst_plugin::process_reblocked_replacing(int32_t offset, int32_t count) {
  process_reblocked(offset, count, true);
}

// Render.
void ug_vst_plugin::process_reblocked_accumulating(int32_t offset, int32_t count) {
  process_reblocked(offset, count, false);
}

// Render: the plug-in gets exactly 32 samples a call from buffers of the module's own; the output
// follows the input by whatever the first stretches left short of a full 32.
void ug_vst_plugin::process_reblocked(int32_t offset, int32_t count, bool replacing) {
  const int32_t inputs = std::min(get_num_audio_inputs(), plugin_inputs_count_);
  const int32_t outputs = std::min(get_num_audio_outputs(), plugin_outputs_count_);
  uint32_t block_start = clock_ - static_cast<uint32_t>(input_fill_);
  int32_t consumed = 0;
  int32_t written = 0;
  while (consumed < count) {
    const int32_t n = std::min(kAlignedBlock - input_fill_, count - consumed);
    for (int32_t i = 0; i < inputs; ++i)
      std::copy_n(get_input_data(i) + offset + consumed, n, &staging_inputs_[kStagingFloats * i + input_fill_]);
    input_fill_ += n;
    int32_t limit = kAlignedBlock;
    if (input_fill_ == kAlignedBlock) {
      collect_midi_events(block_start, kAlignedBlock);
      if (!replacing) zero_plugin_outputs(kAlignedBlock);
      call_plugin(replacing, kAlignedBlock);
      reblocked_output_ = true;
      input_fill_ = 0;
      block_start += kAlignedBlock;
      limit = 2 * kAlignedBlock;
    }
    const int32_t m = std::min(count - written, limit - output_read_);
    const int32_t unread = limit - output_read_ - m;
    for (int32_t i = 0; i < plugin_outputs_count_; ++i) {
      float* staging = &staging_outputs_[kStagingFloats * i];
      if (i < outputs) std::copy_n(staging + output_read_, m, get_output_data(i) + offset + written);
      std::memmove(staging + kAlignedBlock - unread, staging + output_read_ + m,
                   sizeof(float) * static_cast<size_t>(unread));
    }
    output_read_ = kAlignedBlock - unread;
    written += m;
    consumed += n;
  }
  if (written == count) return;
  // Before the plug-in's first 32 the stretch is the delay it starts with. Later, a stretch that
  // leaves more input waiting than the output had in hand (host blocks of other lengths) ends in
  // silence, and the sound falls behind by as much as the input can ever wait, at once, so that
  // it plays on unbroken; no sample of a stretch is left as an earlier block wrote it.
  for (int32_t i = 0; i < outputs; ++i) std::fill_n(get_output_data(i) + offset + written, count - written, 0.0f);
  if (!reblocked_output_) return;
  const int32_t padding = kAlignedBlock - 1 - input_fill_;
  output_read_ = kAlignedBlock - padding;
  for (int32_t i = 0; i < plugin_outputs_count_; ++i)
    std::fill_n(&staging_outputs_[kStagingFloats * i + output_read_], padding, 0.0f);
}

// Render.
void ug_vst_plugin::handle_plugin_events(const VstEvents* events) {
  if (!events || events->numEvents <= 0) return;
  bool pushed = false;
  for (int32_t i = 0; i < events->numEvents; ++i) {
    const VstEvent* event = vst_event_slots(events)[i];
    // As the effect reads a host's events: a record shorter than a MIDI event is not read past.
    if (!event || event->type != kVstMidiType || event->byteSize < kVstMidiEventByteSize) continue;
    const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
    const uint32_t message = static_cast<uint8_t>(midi->midiData[0]) |
                             static_cast<uint32_t>(static_cast<uint8_t>(midi->midiData[1])) << 8 |
                             static_cast<uint32_t>(static_cast<uint8_t>(midi->midiData[2])) << 16;
    pushed =
        midi_out_.Push({clock_ + static_cast<uint32_t>(std::max(midi->deltaFrames, 0)), 0, message}) || pushed;
  }
  if (pushed) get_plug(PN_MIDI_OUT)->WakeConnectedModules();
}

ug_vst_plugin* ug_vst_plugin::processing_module(const VST_Wrapper* wrapper) {
  return wrapper ? wrapper->ProcessingModuleOfThisThread() : nullptr;
}

// Render.
const VstTimeInfo* ug_vst_plugin::get_time_info(int32_t flags) {
  return master_ ? master_->GetTimeInfo(flags) : nullptr;
}
