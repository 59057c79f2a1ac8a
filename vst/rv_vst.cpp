#include "vst/rv_vst.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <thread>

#include "core/command_mgr.h"
#include "core/container.h"
#include "core/document.h"
#include "core/generic_parameter.h"
#include "core/plug.h"
#include "engine/audio_master.h"
#include "engine/interface_object.h"
#include "engine/ug_control.h"
#include "engine/uplug.h"
#include "modules/control/ug_vst_in.h"
#include "modules/control/ug_vst_out.h"
#include "platform/classlib/archive.h"
#include "platform/os/clock.h"
#include "platform/os/denormals.h"
#include "platform/os/message_service.h"
#include "registry/startup.h"
#include "vst/rv_vst_editor.h"

param_info::~param_info() {
  if (parameter != nullptr) parameter->RemoveWatcher(this);
}

void param_info::init(RvVst* effect, generic_parameter* watched, int32_t vst_index) {
  owner = effect;
  index = vst_index;
  watch(watched);
}

void param_info::watch(generic_parameter* watched) {
  if (parameter != nullptr) parameter->RemoveWatcher(this);
  parameter = watched;
  changed_by_host.store(false);
  host_echo_pending.store(false);
  holds_host_value.store(false);
  if (parameter == nullptr) return;
  parameter->AddWatcher(this);
  cached_value.store(parameter->get_normalized());
}

void param_info::OnNotify(Notifier* source, int code, intptr_t data) {
  if (code == kNotifyGoingAway) {
    if (source == parameter) parameter = nullptr;
    return;
  }
  if (parameter == nullptr) return;
  // The panel's gesture on the parameter, around the value changes it makes.
  if (code == kNotifyEditBegun || code == kNotifyEditEnded) {
    if (code == kNotifyEditBegun) owner->beginEdit(index);
    else owner->endEdit(index);
    return;
  }
  if (code != kNotifyValueChanged) return;
  // The host's own value, stored or come back from the engine, stays as the host set it: the
  // document may hold it only to its own precision.
  if (host_write_in_progress) return;
  // A display refresh (quiet) is still a change the host has not heard of, when it came from
  // MIDI or a program change in the patch; only the echo of the host's own value is not. It is the
  // echo when the document shows what the host's value shows: a program change that came first
  // shows something else.
  if (data == kValueChangedQuiet && host_echo_pending.exchange(false) &&
      parameter->get_display_text() == parameter->get_display_text_of(cached_value.load()))
    return;
  const float value = parameter->get_normalized();
  holds_host_value.store(false);
  if (value == cached_value.exchange(value)) return;
  if (!owner->IsHostCallInProgress()) owner->setParameterAutomated(index, value);
}

void program_display::watch(RvVst* owner, CContainer* container) {
  owner_ = owner;
  container_ = container;
  container_->AddWatcher(this);
}

void program_display::stop() {
  if (container_ != nullptr) container_->RemoveWatcher(this);
  container_ = nullptr;
}

void program_display::OnNotify(Notifier* source, int code, intptr_t) {
  if (code == kNotifyGoingAway) {
    if (source == container_) container_ = nullptr;
    return;
  }
  // A container's redraw notice is its programs' change (the current one, a name).
  if (code == kNotifyRedraw && !owner_->IsHostCallInProgress()) owner_->callHost(audioMasterUpdateDisplay);
}

namespace {

// Marks a processing call for as long as it runs, so that suspend waits for it to end, however
// the call is left.
class processing_scope {
 public:
  explicit processing_scope(std::atomic<bool>& flag) : flag_(flag) { flag_.store(true); }
  ~processing_scope() { flag_.store(false); }
  processing_scope(const processing_scope&) = delete;
  processing_scope& operator=(const processing_scope&) = delete;

 private:
  std::atomic<bool>& flag_;
};

// Marks a host call that changes values for as long as it runs.
class host_call_scope {
 public:
  explicit host_call_scope(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~host_call_scope() { flag_ = was_; }
  host_call_scope(const host_call_scope&) = delete;
  host_call_scope& operator=(const host_call_scope&) = delete;

 private:
  bool& flag_;
  bool was_;
};

}  // namespace

RvVst::RvVst(audioMasterCallback host, bool& failed) : AudioEffectX(host, 16, 0) {
  pending_events_.reserve(kMaxPendingEvents);
  app_.SetEffect(this);
  programsAreChunks(true);
  // What the patch's load says is this instance's, for its panel to show when it opens.
  const os::message_origin_scope origin(app_.MessageOrigin());
  if (!app_.InitInstance()) {
    failed = true;
    return;
  }
  main_container_ = app_.GetDocument()->FindMainContainer();
  if (main_container_ == nullptr) {
    failed = true;
    return;
  }
  const CRavelcordDocBase& document = *app_.GetDocument();
  // Program selection and the exposed parameters join here with the program memory.
  main_container_->SetCurrentProgram(0);
  setNumPrograms(main_container_->HasPatchSelect() ? ProgramsOffered(document.program_count) : 1);
  app_.ConnectHostPorts();
  std::vector<generic_parameter*> exposed;
  main_container_->CollectPatchParameters(exposed);
  parameter_records_.reserve(exposed.size());
  for (size_t i = 0; i < exposed.size(); ++i) {
    parameter_records_.push_back(std::make_unique<param_info>());
    parameter_records_.back()->init(this, exposed[i], static_cast<int32_t>(i));
  }
  setNumParams(static_cast<int32_t>(parameter_records_.size()));
  program_display_.watch(this, main_container_);
  setNumInputs(main_container_->CountAudioPlugs(DR_IN));
  setNumOutputs(main_container_->CountAudioPlugs(DR_OUT));
  canMono(document.can_mono);
  canProcessReplacing(true);
  hasVu(false);
  hasClip(false);
  isSynth((document.option_word & 1) != 0);
  setEditor(new (std::nothrow) rv_vst_editor(this));
  needIdle();
  setUniqueID(document.GetVstUniqueId());
  // Wiring the host's ports is no edit: the patch stands as it was read.
  app_.GetDocument()->SetModifiedFlag(false);
}

intptr_t RvVst::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  // The audio thread's call shows nothing and must not pay for a thread's first scope.
  if (opcode == effProcessEvents) return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
  const os::message_origin_scope origin(app_.MessageOrigin());
  return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

int32_t RvVst::ProgramsOffered(int32_t header_count) {
  return std::clamp<int32_t>(header_count, 1, CContainer::kProgramCount);
}

RvVst::~RvVst() {
  suspend();
  delete editor;
  setEditor(nullptr);
  program_display_.stop();
  app_.DeleteDocument();
  // Records whose parameter went with the document have already forgotten it.
  while (!parameter_records_.empty()) parameter_records_.pop_back();
  events_to_host_.Free();
}

namespace {

// Copies text into a host buffer of size bytes, cut to fit with its terminator.
void copy_text(char* buffer, size_t size, const std::string& text) {
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace

void RvVst::WaitForProcessingToEnd() {
  running_.store(false);
  while (in_process_.load()) std::this_thread::yield();
}

void RvVst::resume() {
  WaitForProcessingToEnd();
  app_.SetSampleRate(getSampleRate());
  // The audio thread owns the list; it may be inside a call that found the engine stopped.
  drop_pending_events_.store(true);
  if (main_container_ && main_container_->FindMidiInPlug()) wantEvents();
  if (CContainer* root = app_.GetDocument() ? app_.GetDocument()->GetRootContainer() : nullptr)
    app_.StartEngineInPlace(root);
  for (const auto& record : parameter_records_) {
    auto* module = dynamic_cast<CUG*>(record->parameter);
    record->twin = module ? dynamic_cast<ug_control*>(module->GetDspUnit()) : nullptr;
  }
  // A host's own resume plays at once; after a restart of the effect's own the new engine fades in.
  fade_request_.store(fade_in_at_resume_ ? kFadeIn : kFadeReset);
  fade_in_at_resume_ = false;
  // A span's MIDI to the host is at most what the output module's queue holds unread: room for
  // that keeps SendMidiToHost from growing the block on the audio thread.
  if (output_module_)
    if (const midi_output* queue = output_module_->get_midi_reader().GetQueue())
      events_to_host_.Reserve(queue->GetCapacity());
  needIdle();
  running_.store(true);
}

void RvVst::FadeOutBeforeRestart() {
  faded_out_.store(false);
  fade_request_.store(kFadeOut);
  for (uint32_t waited = 0; waited < kFadeWaitMs && !faded_out_.load(); ++waited) os::sleep_ms(1);
}

// Render. Only a replacing call is faded: an accumulating one adds to what the host has there.
void RvVst::ApplyFade(float** outputs, int32_t frames) {
  switch (fade_request_.exchange(kFadeNone)) {
    case kFadeOut: fade_target_ = 0.0f; break;
    case kFadeIn:
      fade_gain_ = 0.0f;
      fade_target_ = 1.0f;
      break;
    case kFadeReset: fade_gain_ = fade_target_ = 1.0f; break;
    default: break;
  }
  if (fade_gain_ == 1.0f && fade_target_ == 1.0f) return;
  const float rate = getSampleRate() > 0.0f ? getSampleRate() : 44100.0f;
  const float step = 1.0f / (kFadeSeconds * rate);
  float gain = fade_gain_;
  for (int32_t i = 0; i < frames; ++i) {
    gain = gain < fade_target_ ? std::min(gain + step, fade_target_) : std::max(gain - step, fade_target_);
    for (int32_t c = 0; c < cEffect.numOutputs; ++c)
      if (outputs[c]) outputs[c][i] *= gain;
  }
  fade_gain_ = gain;
  if (fade_gain_ == 0.0f && fade_target_ == 0.0f) faded_out_.store(true);
}

void RvVst::suspend() {
  WaitForProcessingToEnd();
  app_.StopEngineInPlace();
  for (const auto& record : parameter_records_) {
    record->twin = nullptr;
    // A host value the document has not taken yet (no idle call came since it reached the
    // engine, or the engine never saw it) goes there now, or the next start would play the old.
    const bool pending = record->changed_by_host.exchange(false);
    const bool echo_pending = record->host_echo_pending.exchange(false);
    if ((pending || echo_pending) && record->parameter) {
      host_call_scope scope(record->host_write_in_progress);
      record->parameter->set_normalized(record->cached_value.load());
    }
  }
}

// Render. The events are copied: a host may give several blocks before one processing call.
int32_t RvVst::processEvents(VstEvents* events) {
  DropStalePendingEvents();
  if (events == nullptr || events->numEvents <= 0) return 1;
  for (int32_t i = 0; i < events->numEvents; ++i) {
    const VstEvent* e = vst_event_slots(events)[i];
    // Only what the record's size covers is read: other kinds and short records are skipped. Both
    // sizes hosts write for a MIDI record (the documented 24, or the whole 32) cover every field.
    if (e == nullptr || e->type != kVstMidiType || e->byteSize < kVstMidiEventByteSize) continue;
    if (pending_events_.size() >= static_cast<size_t>(kMaxPendingEvents)) break;
    const auto* midi = reinterpret_cast<const VstMidiEvent*>(e);
    const auto byte = [&](int k) { return static_cast<uint32_t>(static_cast<uint8_t>(midi->midiData[k])); };
    pending_events_.push_back({std::max<int32_t>(midi->deltaFrames, 0), byte(0) | byte(1) << 8 | byte(2) << 16});
  }
  return 1;
}

// Render.
void RvVst::DropStalePendingEvents() {
  if (drop_pending_events_.exchange(false)) pending_events_.clear();
}

// Render.
void RvVst::PushPendingEvents() {
  if (pending_events_.empty()) return;
  UPlug* plug = input_module_->plug_count() > 0 ? input_module_->get_plug(0) : nullptr;
  if (plug) {
    midi_output& queue = input_module_->get_midi_output();
    const uint32_t now = input_module_->GetClock();
    for (const pending_event& e : pending_events_)
      queue.Push({now + static_cast<uint32_t>(e.delta), 0, e.message});
    plug->WakeConnectedModules();
  }
}

// Render.
bool RvVst::IsUsableCall(float** inputs, float** outputs, int32_t frames) const {
  return frames > 0 && (outputs != nullptr || cEffect.numOutputs == 0) &&
         (inputs != nullptr || cEffect.numInputs == 0);
}

void RvVst::Render(float** inputs, float** outputs, int32_t frames, bool replacing) {
  if (!IsUsableCall(inputs, outputs, frames)) return;
  processing_scope in_process(in_process_);
  os::denormal_guard denormals;
  DropStalePendingEvents();
  bool rendered = false;
  // The engine is read only once running says resume has finished building it, and its modules
  // only once the GUI has ended any notification it was delivering to them directly.
  RvAudioMaster* master = running_.load() ? app_.GetAudioMaster() : nullptr;
  if (master && output_module_ && master->BeginSpan()) {
    // The call kind picks the routine, so it holds for an engine built by a later resume too.
    output_module_->set_process_routine(replacing ? &ug_vst_out::copy_to_host : &ug_vst_out::add_to_host);
    output_module_->set_host_outputs(outputs, cEffect.numOutputs);
    if (input_module_) {
      input_module_->set_host_inputs(inputs, cEffect.numInputs);
      PushPendingEvents();
    }
    rendered = master->Process(frames);
    if (rendered) {
      midi_input& reader = output_module_->get_midi_reader();
      if (!reader.AtEnd()) {
        SendMidiToHost(reader, output_module_->GetClock() - static_cast<uint32_t>(frames), frames);
        sendVstEventsToHost(events_to_host_.Events());
      }
    }
  }
  pending_events_.clear();
  // No engine (stopped, or its build failed): silence, or nothing added.
  if (!rendered && replacing && outputs)
    for (int32_t c = 0; c < cEffect.numOutputs; ++c)
      if (outputs[c]) std::fill(outputs[c], outputs[c] + frames, 0.0f);
  if (replacing && outputs) ApplyFade(outputs, frames);
}

void RvVst::processReplacing(float** inputs, float** outputs, int32_t frames) {
  Render(inputs, outputs, frames, true);
}

void RvVst::process(float** inputs, float** outputs, int32_t frames) { Render(inputs, outputs, frames, false); }

// Render.
void RvVst::SendMidiToHost(midi_input& reader, uint32_t span_start, int32_t frames) {
  events_to_host_.Clear();
  while (!reader.AtEnd()) {
    const midi_fifo_record next = reader.Peek();
    const int32_t offset = static_cast<int32_t>(next.time - span_start);
    if (offset >= frames) break;
    reader.Pop();
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = kVstMidiEventByteSize;
    e.deltaFrames = std::max(offset, 0);
    const uint8_t status = next.message & 0xFF;
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>((next.message >> 8) & 0xFF);
    const bool one_data_byte = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0;
    e.midiData[2] = static_cast<char>(one_data_byte ? 0xFF : (next.message >> 16) & 0xFF);
    events_to_host_.Append(e);
  }
}

param_info* RvVst::Record(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(parameter_records_.size())) return nullptr;
  param_info* record = parameter_records_[static_cast<size_t>(index)].get();
  return record->parameter ? record : nullptr;
}

void RvVst::setParameter(int32_t index, float value) {
  param_info* record = Record(index);
  // Host values are normalised: NaN is ignored, anything else held to 0..1.
  if (record == nullptr || std::isnan(value)) return;
  value = std::clamp(value, 0.0f, 1.0f);
  if (value == record->cached_value.exchange(value)) return;
  record->holds_host_value.store(true);
  record->changed_by_host.store(true);
  if (RvAudioMaster* master = app_.GetAudioMaster()) {
    master->SetParametersChanged();
    return;
  }
  host_call_scope scope(record->host_write_in_progress);
  record->parameter->set_normalized(value);
}

float RvVst::getParameter(int32_t index) {
  param_info* record = Record(index);
  return record ? record->cached_value.load() : 0.0f;
}

void RvVst::getParameterName(int32_t index, char* text) {
  if (text == nullptr) return;
  param_info* record = Record(index);
  copy_text(text, 32, record ? record->parameter->get_name() : std::string());
}

void RvVst::getParameterDisplay(int32_t index, char* text) {
  if (text == nullptr) return;
  param_info* record = Record(index);
  if (record == nullptr) {
    copy_text(text, 32, std::string());
    return;
  }
  // While the host's value is on its way to the document, the document's text is an older one.
  const std::string display = record->holds_host_value.load()
                                  ? record->parameter->get_display_text_of(record->cached_value.load())
                                  : record->parameter->get_display_text();
  copy_text(text, 32, display);
}

void RvVst::getParameterLabel(int32_t index, char* label) {
  if (label == nullptr) return;
  param_info* record = Record(index);
  copy_text(label, 32, record ? record->parameter->get_units() : std::string());
}

// Render.
void RvVst::ApplyPendingParameters() {
  for (size_t i = parameter_records_.size(); i-- > 0;) {
    param_info& record = *parameter_records_[i];
    if (!record.changed_by_host.exchange(false)) continue;
    ug_control* control = record.twin;
    if (control == nullptr) continue;
    record.host_echo_pending.store(true);
    // A control without a number (a text) keeps its value: a refresh would read it back empty.
    if (control->set_from_midi_value(record.cached_value.load())) control->request_gui_update();
  }
}

void RvVst::setProgram(int32_t program) {
  if (program < 0 || program >= numPrograms || main_container_ == nullptr) return;
  curProgram = program;
  host_call_scope scope(host_call_in_progress_);
  main_container_->SetCurrentProgram(program);
}

int32_t RvVst::getProgram() {
  const int32_t current = main_container_ ? main_container_->GetCurrentProgram() : curProgram;
  return current >= 0 && current < numPrograms ? current : curProgram;
}

void RvVst::setProgramName(char* name) {
  host_call_scope scope(host_call_in_progress_);
  if (name != nullptr && main_container_) main_container_->SetProgramName(name);
}

void RvVst::getProgramName(char* name) {
  if (name != nullptr) copy_text(name, 24, main_container_ ? main_container_->GetProgramName() : std::string());
}

bool RvVst::getProgramNameIndexed(int32_t category, int32_t index, char* text) {
  if (text == nullptr) return false;
  copy_text(text, 24, main_container_ ? main_container_->GetProgramNameAt(index) : std::string());
  return true;
}

bool RvVst::copyProgram(int32_t destination) {
  if (main_container_ == nullptr || destination < 0 || destination >= CContainer::kProgramCount) return false;
  host_call_scope scope(host_call_in_progress_);
  main_container_->CopyPrograms(destination, destination);
  return true;
}

int32_t RvVst::getChunk(void** data, bool is_preset) {
  if (data == nullptr || main_container_ == nullptr) return 0;
  // Hosts save their projects while playing, often with no idle calls (the editor closed): a host
  // value the document has not caught up with goes there first, as at suspend. The engine still
  // takes it if it has not yet.
  for (const auto& record : parameter_records_) {
    if (!record->holds_host_value.load() || record->parameter == nullptr) continue;
    host_call_scope scope(record->host_write_in_progress);
    record->parameter->set_normalized(record->cached_value.load());
  }
  // A patch edited in this instance goes with its program memory; an unedited one's chunk holds
  // the program memory alone.
  std::vector<uint8_t> patch;
  const CRavelcordDocBase* document = app_.GetDocument();
  if (document != nullptr && document->IsModified() &&
      !classlib::try_archive([&] { patch = document->WritePatch(); }))
    os::show_message("The edited patch could not be written for the host's project: only the programs are kept.",
                     os::message_icon::exclamation);
  const void* bytes = nullptr;
  const int32_t size = main_container_->GetChunkWithPatch(&bytes, is_preset, patch);
  *data = const_cast<void*>(bytes);
  return size;
}

int32_t RvVst::setChunk(void* data, int32_t byte_size, bool is_preset) {
  if (data == nullptr || byte_size <= 0 || main_container_ == nullptr) return 0;
  host_call_scope scope(host_call_in_progress_);
  // The edited patch a chunk carries comes first, as its program values are that patch's. A
  // chunk that does not read is left to the program memory, which refuses it with its message.
  const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<size_t>(byte_size));
  if (const auto patch = CContainer::FindChunkPatch(bytes, is_preset); patch && !patch->empty())
    if (!ReplacePatch(*patch)) return 0;
  return main_container_->SetChunk(data, byte_size, is_preset);
}

bool RvVst::ReplacePatch(std::span<const uint8_t> patch) {
  CRavelcordDocBase* document = app_.GetDocument();
  // Read and checked as the library's own patch is, before anything changes.
  std::unique_ptr<CContainer> root = document->ReadPatchTree(patch);
  if (root == nullptr) return false;
  // The chunk holds this instance's state, in its order (a read turns the children round).
  root->RestoreStoredOrder();
  const bool has_main = std::any_of(root->GetChildren().begin(), root->GetChildren().end(),
                                    [](const auto& child) { return dynamic_cast<CContainer*>(child.get()); });
  if (!has_main) {
    os::show_message("The patch in the host's project has no main container: the plug-in keeps its own.",
                     os::message_icon::exclamation);
    return false;
  }
  const int program = main_container_->GetCurrentProgram();
  auto* panel = static_cast<rv_vst_editor*>(editor);
  // A running engine stops first and is built again on the new tree, as after an edit.
  const edit_engine_pause pause(&app_);
  // The host's parameter indexes keep naming the controls they named: each record follows its
  // control's id into the new tree.
  std::vector<std::optional<int>> ids;
  for (const auto& record : parameter_records_) {
    ids.push_back(record->parameter ? std::optional<int>(record->parameter->get_order_index()) : std::nullopt);
    record->watch(nullptr);
  }
  const bool panel_was_open = panel != nullptr && panel->panel().detach();
  document->ReplaceRoot(std::move(root));
  main_container_ = document->FindMainContainer();
  app_.ConnectHostPorts();
  // The instance keeps its program: reading a chunk selects none.
  main_container_->SetCurrentProgram(program);
  std::vector<generic_parameter*> exposed;
  main_container_->CollectPatchParameters(exposed);
  for (size_t i = 0; i < parameter_records_.size(); ++i) {
    if (!ids[i]) continue;
    const auto found = std::find_if(exposed.begin(), exposed.end(),
                                    [&](const generic_parameter* p) { return p->get_order_index() == *ids[i]; });
    parameter_records_[i]->watch(found != exposed.end() ? *found : nullptr);
  }
  // The instance now plays an edited patch, which its next chunk carries again.
  document->SetModifiedFlag(true);
  if (panel != nullptr) panel->panel().attach(panel_was_open);
  return true;
}

int32_t RvVst::canDo(char* text) {
  if (text == nullptr || main_container_ == nullptr) return 0;
  if (std::strcmp(text, "receiveVstMidiEvent") == 0) return main_container_->FindMidiInPlug() ? 1 : -1;
  if (std::strcmp(text, "sendVstMidiEvent") == 0) return main_container_->FindMidiOutPlug() ? 1 : -1;
  return 0;
}

bool RvVst::getOutputProperties(int32_t index, VstPinProperties* properties) {
  if (properties == nullptr || main_container_ == nullptr || index < 0) return false;
  std::memset(properties, 0, sizeof *properties);
  CPlug2* plug = main_container_->FindPlugByKind(DR_OUT, DT_FSAMPLE, index);
  if (plug == nullptr) return false;
  const int32_t outputs = cEffect.numOutputs;
  const bool stereo = outputs >= 2 && outputs % 2 == 0 && (app_.GetDocument()->option_word & 2) != 0;
  properties->flags = stereo ? kVstPinIsActive | kVstPinIsStereo : kVstPinIsActive;
  const std::string name = plug->get_name();
  copy_text(properties->label, 64, name);
  copy_text(properties->shortLabel, 8, name);
  return true;
}

bool RvVst::getEffectName(char* name) {
  if (name == nullptr) return false;
  copy_text(name, 32, main_container_ ? main_container_->GetTitle() : std::string());
  return true;
}

bool RvVst::getVendorString(char* text) {
  if (text == nullptr) return false;
  copy_text(text, 64, app_.GetDocument() ? app_.GetDocument()->vendor_text : std::string());
  return true;
}

bool RvVst::getProductString(char* text) {
  if (text == nullptr) return false;
  copy_text(text, 64, app_.GetDocument() ? app_.GetDocument()->product_text : std::string());
  return true;
}

int32_t RvVst::fxIdle() {
  // With the editor open its idle call runs the idle work; this one only keeps its window
  // answering for hosts that call this one more often.
  auto* panel = static_cast<rv_vst_editor*>(editor);
  if (panel != nullptr && panel->is_view_attached()) panel->effect_idle();
  else app_.OnIdle();
  return 1;
}

namespace {

// Out of memory, the C++ runtime needs a little memory to throw bad_alloc at all: the store it
// keeps for that is taken when the library loads, and a host that short may have given it none,
// which ends the host. A block kept from each entry on is given back at the first allocation that
// fails, so that the refusal can be thrown and said.
constexpr std::size_t kMemoryReserveBytes = 64 * 1024;

void give_back_memory_reserve();

// The block, and a small one kept behind it: the block given back then stays with the heap for
// the small allocations that follow, where it would otherwise join the heap's top and go back to
// the system at once. Both go when the library is unloaded, and the handler with them.
struct memory_reserve_blocks {
  std::atomic<void*> block{nullptr};
  std::atomic<void*> behind{nullptr};
  ~memory_reserve_blocks() {
    if (std::get_new_handler() == give_back_memory_reserve) std::set_new_handler(nullptr);
    std::free(block.exchange(nullptr));
    std::free(behind.exchange(nullptr));
  }
} memory_reserve;

void give_back_memory_reserve() {
  // Not tried again: the block is for the exception, not for what found no room.
  if (void* block = memory_reserve.block.exchange(nullptr)) std::free(block);
  throw std::bad_alloc();
}

// False when not even the reserve can be had: then nothing can be refused by an exception.
bool keep_memory_reserve() {
  if (memory_reserve.block.load() != nullptr) return true;
  void* block = std::malloc(kMemoryReserveBytes);
  if (memory_reserve.behind.load() == nullptr) {
    if (void* extra = memory_reserve.behind.exchange(std::malloc(16))) std::free(extra);
  }
  if (block != nullptr) {
    if (void* extra = memory_reserve.block.exchange(block)) std::free(extra);
  }
  std::set_new_handler(give_back_memory_reserve);
  return block != nullptr;
}

}  // namespace

AEffect* create_effect(audioMasterCallback host) {
  if (host == nullptr) return nullptr;
  constexpr const char* kNoMemory = "There is not enough memory to load this patch.";
  if (!keep_memory_reserve()) {
    // Said without allocating: there is nothing to allocate with.
    std::fprintf(stderr, "Ravelcord: %s\n", kNoMemory);
    return nullptr;
  }
  try {
    if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    register_serialisable_classes();
    bool failed = false;
    auto* effect = new (std::nothrow) RvVst(host, failed);
    if (effect == nullptr) return nullptr;
    if (failed) {
      delete effect;
      return nullptr;
    }
    return effect->getAeffect();
  } catch (const std::bad_alloc&) {
    // Telling it must not throw again: the host's call is a C frame.
    try {
      os::show_message(kNoMemory);
    } catch (...) {
      std::fprintf(stderr, "Ravelcord: %s\n", kNoMemory);
    }
    return nullptr;
  } catch (...) {
    return nullptr;
  }
}
