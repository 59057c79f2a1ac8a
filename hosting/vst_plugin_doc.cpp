/*
 * Hosts one VST 2 plug-in as a module of a patch: finds and loads the library, mirrors its
 * channels as plugs and its parameters as slots, and saves its sound with the patch. Loading runs
 * from the stored name through the library search to the wrapper, then builds the parameters. The
 * slots are shared with the DSP unit, so they may be replaced only while no engine runs on them.
 * Parameter changes and idle requests from the plug-in may come on other threads and can be left
 * as atomic flags for Refresh and PublishApp to act on.
 */
#include "hosting/vst_plugin_doc.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "controls/record_counts.h"
#include "core/application.h"
#include "core/command_mgr.h"
#include "core/document.h"
#include "core/iterators.h"
#include "core/module_database.h"
#include "core/plug.h"
#include "engine/utilities.h"
#include "gui/scroll_decorator.h"
#include "gui/skin_font.h"
#include "gui/visual_ob.h"
#include "hosting/control_client_vst1.h"
#include "hosting/control_client_vst2.h"
#include "hosting/plugin_doc.h"
#include "hosting/ug_vst_plugin.h"
#include "platform/classlib/archive.h"
#include "platform/classlib/file.h"
#include "platform/os/message_service.h"

RV_IMPLEMENT_SERIAL(Ctl_VST_Plugin, 1)

namespace {

constexpr ui::colour kLoadErrorColour = ui::rgb(255, 40, 0);

// The rows of the type that the audio plugs are made from.
constexpr int32_t kSignalInRow = ug_vst_plugin::PN_FIRST_AUDIO;
constexpr int32_t kSignalOutRow = ug_vst_plugin::PN_FIRST_AUDIO + 1;

// The bank and program files in parameter-value form: big-endian words, a 156-byte bank header
// and a 56-byte record per program followed by its values.
constexpr size_t kBankHeaderBytes = 156;
// Seven words make 28 bytes and the name field adds another 28. The bank header is the same seven
// words padded with zeros.
constexpr size_t kProgramHeaderBytes = 56;
constexpr size_t kFxNameBytes = 28;
constexpr const char* kNotCompatible = "This file not compatible\n";
constexpr const char* kDamaged = "This file is truncated or damaged\n";

// Goes from the top byte down: 0x01020304 is appended as 1, 2, 3, 4, whatever the byte order of
// the machine.
void put_word(std::vector<uint8_t>& bytes, uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
}

uint32_t word_at(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
         static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Writes seven words, so the id lands at byte 16 and the count at byte 24, the offsets
// ApplyFxBytesOwn reads; the two must change together.
void put_fx_head(std::vector<uint8_t>& bytes, const char* fx_magic, int32_t id, int32_t version, int32_t count) {
  put_word(bytes, static_cast<uint32_t>(make_four_char_code("CcnK")));
  put_word(bytes, 0);
  put_word(bytes, static_cast<uint32_t>(make_four_char_code(fx_magic)));
  put_word(bytes, 1);
  put_word(bytes, static_cast<uint32_t>(id));
  put_word(bytes, static_cast<uint32_t>(version));
  put_word(bytes, static_cast<uint32_t>(count));
}

// The length test comes first, since the comparison walks backwards through as many characters of
// text as end has and would run off the front of a shorter one.
bool ends_with_ignoring_case(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && std::equal(end.rbegin(), end.rend(), text.rbegin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

int64_t file_time_of(const std::string& path) {
  std::error_code error;
  const auto time = std::filesystem::last_write_time(path, error);
  return error ? 0 : static_cast<int64_t>(time.time_since_epoch().count());
}

}  // namespace

Ctl_VST_Plugin::~Ctl_VST_Plugin() {
  // An editor open in a panel is closed while the plug-in is still there to close it: the panel
  // hears the going away before the wrapper unloads, not after, as it would from the base.
  if (wrapper_.IsEditorOpen() && !IsReading()) NotifyAll(kNotifyGoingAway, 0);
  CDocOb::CancelIdle();
  wrapper_.Unload();
}

std::unique_ptr<CDocOb> Ctl_VST_Plugin::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_VST_Plugin>(type);
}

// Cuts at backslashes only: C:\VST\Synth.dll gives Synth.dll, while a path with forward slashes
// comes back whole. FindLibrary cuts those itself.
std::string Ctl_VST_Plugin::FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Lists the default folder registered for dll files first, then the system's VST folders. For
// Synth.DLL it looks for Synth.so in all of them before it tries Synth.DLL itself, so a native
// library in any folder wins over a Windows one. An empty result means that nothing was found.
std::string Ctl_VST_Plugin::FindLibrary(const std::string& file_name) {
  std::string bare = FileNameOf(file_name);
  if (const size_t slash = bare.rfind('/'); slash != std::string::npos) bare = bare.substr(slash + 1);
  if (bare.empty()) return {};
  std::vector<std::string> folders;
  if (const module_database* registry = module_database::instance()) {
    std::string folder = registry->find_file_type("dll").default_folder;
    if (!folder.empty()) folders.push_back(folder.back() == '/' ? folder : folder + "/");
  }
  for (std::string& folder : os::vst_library_folders()) folders.push_back(std::move(folder));
  if (ends_with_ignoring_case(bare, ".dll")) {
    const std::string native = bare.substr(0, bare.size() - 4) + ".so";
    if (std::string found = os::find_file_in_folders(folders, native); !found.empty()) return found;
  }
  // The stored library itself (a Windows one extracted from an old patch too): the load tells
  // the user that it is not for this machine.
  return os::find_file_in_folders(folders, bare);
}

// Drops what belongs to the former plug-in before the search, so a failure leaves the module
// without plug-in, parameters or slots but with the file name, which Serialize still writes. A
// running engine holds the old slots pointer, so it must be stopped first, as ReloadIfFileChanged
// does.
bool Ctl_VST_Plugin::FindAndResolvePlugin(const std::string& file_name) {
  CDocOb::CancelIdle();
  wrapper_.Unload();
  // The parameters hold pointers into slots_, so they go first. The count falls to 0 before the
  // slots are freed, which makes Automate refuse the calls that arrive later.
  parameters_.clear();
  parameter_list_.clear();
  automatable_count_.store(0, std::memory_order_release);
  slots_.reset();
  // The caller may pass file_name_ itself, as the reload does; FileNameOf returns a new string, so
  // the argument is read before it is overwritten.
  file_name_ = FileNameOf(file_name);
  if (file_name_.empty()) return false;
  const std::string path = FindLibrary(file_name_);
  if (path.empty()) {
    os::show_message("Can't load VST Plugin(no such library in the VST folders). (" + file_name_ + ").");
    return false;
  }
  return LoadPlugin(path);
}

bool Ctl_VST_Plugin::LoadPlugin(const std::string& path) {
  // The time is taken before the load, so a library rewritten in between counts as changed at the
  // next ReloadIfFileChanged instead of going unnoticed.
  if (std::filesystem::exists(path)) file_time_ = file_time_of(path);
  if (wrapper_.Load(path) != 0) return false;
  library_path_ = path;
  unique_id_ = wrapper_.GetEffect()->uniqueID;
  MakeParameters();
  return true;
}

// Builds one entry per plug-in index, so that a parameter's position in parameters_ equals its
// index. Two extra entries follow: a plug-in with 10 parameters gets 12 slots, the program name
// using slot 10 and the program slot 11.
void Ctl_VST_Plugin::MakeParameters() {
  automatable_count_.store(0, std::memory_order_release);
  parameters_.clear();
  parameter_list_.clear();
  const int32_t count = std::max(0, wrapper_.GetNumParams());
  slots_ = std::make_unique<vst_parameter_slot[]>(static_cast<size_t>(count) + 2);
  for (int32_t i = 0; i < count; ++i) {
    const std::string name = wrapper_.GetParamName(i);
    // A missing name is accepted up to index 32: an unnamed parameter 32 still gets an entry, an
    // unnamed 33 becomes null. Code that walks the list must test for null.
    if (name == "invalid index" || (name.empty() && i > 32)) {
      parameters_.push_back(nullptr);
    } else {
      parameters_.push_back(std::make_unique<parameter_vst>(this, i, &slots_[i]));
    }
  }
  parameters_.push_back(
      std::make_unique<parameter_vst_xtra>(this, parameter_vst_xtra::kProgramName, &slots_[count]));
  parameters_.push_back(
      std::make_unique<parameter_vst_xtra>(this, parameter_vst_xtra::kProgram, &slots_[count + 1]));
  for (const auto& parameter : parameters_) parameter_list_.push_back(parameter.get());
  // The release pairs with the acquire in Automate: a thread that sees the new count also sees the
  // finished slots.
  automatable_count_.store(count, std::memory_order_release);
}

// Also runs after an insert, by way of ApplyQuirks, and after a reload. Repeating it is harmless
// to the plugs, since SetAudioPlugCount changes only the difference; without a loaded plug-in they
// stay as they are.
void Ctl_VST_Plugin::OnLoaded() {
  CUG_with_patches::OnLoaded();
  PublishApp();
  if (!wrapper_.IsLoaded()) return;
  const int32_t inputs = wrapper_.GetNumInputs(), outputs = wrapper_.GetNumOutputs();
  const int32_t stored_inputs = SetAudioPlugCount(DR_IN, inputs);
  const int32_t stored_outputs = SetAudioPlugCount(DR_OUT, outputs);
  // Another version of the plug-in, or another library under the stored name: the user learns
  // which plugs the patch gained, or keeps without sound.
  if (IsReading() && (inputs != stored_inputs || outputs != stored_outputs)) {
    std::string changes;
    auto describe = [&changes](const std::string& what, int32_t stored, int32_t now) {
      if (stored == now) return;
      // With 2 inputs stored and 4 now, the text is "audio inputs 3 to 4 added"; with 4 stored and
      // 3 now it is "audio input 4 kept, silent".
      const int32_t first = std::min(stored, now) + 1, last = std::max(stored, now);
      if (!changes.empty()) changes += "; ";
      changes += first == last ? what + " " + std::to_string(first)
                               : what + "s " + std::to_string(first) + " to " + std::to_string(last);
      changes += now > stored ? " added" : " kept, silent";
    };
    describe("audio input", stored_inputs, inputs);
    describe("audio output", stored_outputs, outputs);
    os::show_message("The VST Plugin " + file_name_ + " has " + std::to_string(inputs) + " audio inputs and " +
                     std::to_string(outputs) + " audio outputs, the patch stored " +
                     std::to_string(stored_inputs) + " and " + std::to_string(stored_outputs) + ": " + changes +
                     ".");
  }
  if (CPlug2* midi_out = FindPlug("MIDI Out")) midi_out->SetDisabled(!wrapper_.CanDo("sendVstMidiEvent"));
}

// Returns the number of plugs found before the change, which OnLoaded compares with the plug-in's.
// From 2 plugs, a count of 4 adds two and returns 2. From 4 plugs, a count of 2 removes the last
// two, or none while a patch is read, and returns 4.
int32_t Ctl_VST_Plugin::SetAudioPlugCount(int direction, int32_t count) {
  const int32_t row = direction == DR_IN ? kSignalInRow : kSignalOutRow;
  // The plugs are collected into a list of their own, because removing one while walking
  // GetPlugs() would disturb the walk.
  std::vector<CPlug2*> made;
  for (const auto& plug : GetPlugs())
    if (plug->GetIndex() == row) made.push_back(plug.get());
  // The plugs a patch being read stored stay, those past the plug-in's silent: wired to the main
  // container's edge they are channels the host was told of, which a plug-in of fewer must not
  // take away from it.
  if (!IsReading())
    for (size_t i = static_cast<size_t>(std::max(0, count)); i < made.size(); ++i) RemovePlug(made[i]);
  for (auto i = static_cast<int32_t>(made.size()); i < count; ++i) AddPlug(row, GetPlugRow(row));
  return static_cast<int32_t>(made.size());
}

void Ctl_VST_Plugin::SetUpInserted(CUG& module, const std::string& file_name) {
  auto* hosted = dynamic_cast<Ctl_VST_Plugin*>(&module);
  if (hosted && hosted->FindAndResolvePlugin(file_name)) hosted->ApplyQuirks();
  if (hosted) hosted->PublishApp();
}

// Runs for a newly inserted plug-in and for patches before file version 43; later patches keep the
// switch values they stored. It only turns the two fixes on and never turns one off.
void Ctl_VST_Plugin::ApplyQuirks() {
  if (!wrapper_.IsLoaded()) return;
  OnLoaded();
  const std::string name = wrapper_.GetEffectName();
  SetTitle(name);
  if (wrapper_.CanReplacing() && ProbeReplacingAccumulates())
    if (CPlug2* fix = FindPlug("ProcessReplacing Fix")) fix->SetValueText("1");
  if (name == "Model-E" || name == "Native Instruments B4" || name == "Mono One" || name == "SampleTank" ||
      name.starts_with("Pro-52"))
    if (CPlug2* fix = FindPlug("Data Alignment Fix")) fix->SetValueText("1");
}

// Finds out whether processReplacing adds to its outputs instead of overwriting them. The output
// starts at 124000000 and the input is silence: a plug-in that overwrites with silence leaves
// about 0, one that adds leaves about 124000000, and the limit of 100 tells them apart. All output
// channels share one buffer, since only the size of the result matters.
bool Ctl_VST_Plugin::ProbeReplacingAccumulates() {
  AEffect* effect = wrapper_.GetEffect();
  if (!effect || !effect->processReplacing) return false;
  float input[8] = {};
  float output[8];
  std::fill(std::begin(output), std::end(output), 124000000.0f);
  // There is at least one pointer in each array, so a plug-in that reports no inputs or outputs
  // still gets a usable one.
  std::vector<float*> inputs(static_cast<size_t>(std::max(1, effect->numInputs)), input);
  std::vector<float*> outputs(static_cast<size_t>(std::max(1, effect->numOutputs)), output);
  wrapper_.SetSampleRate(44100.0f);
  wrapper_.SetBlockSize(8);
  wrapper_.Resume();
  wrapper_.SetSampleRate(44100.0f);
  wrapper_.SetBlockSize(8);
  effect->processReplacing(effect, inputs.data(), outputs.data(), 8);
  wrapper_.Suspend();
  return output[0] > 100.0f;
}

// False means either that nothing had to be done or that the new library didn't load. After a
// failed load the module has no plug-in, and later calls stop at the first test.
bool Ctl_VST_Plugin::ReloadIfFileChanged() {
  if (!wrapper_.IsLoaded()) return false;
  const int64_t time = file_time_of(library_path_);
  if (time == file_time_) return false;
  std::error_code error;
  const auto written = std::filesystem::last_write_time(library_path_, error);
  const std::time_t when =
      error ? std::time(nullptr) : std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
  std::tm local{};
  localtime_r(&when, &local);
  modified_hour_ = local.tm_hour;
  modified_minute_ = local.tm_min;
  // A running engine plays the old library: it stops before the unload and is built again on
  // the new one (in the plug-in through the effect's own suspend and resume).
  CRavelcordDocBase* document = GetDocument();
  // The pause is held to the end of the function, so that the plugs have been matched to the new
  // library before the engine plays again.
  const edit_engine_pause pause(document ? document->GetApp() : nullptr);
  const bool loaded = FindAndResolvePlugin(file_name_);
  OnLoaded();
  return loaded;
}

// The unit is given plain pointers to the wrapper, the slots and the flag, all owned here, so they
// must outlive its use of them. The slot count includes the two program entries: 12 for a plug-in
// with 10 parameters.
ug_base* Ctl_VST_Plugin::CreateDspUnit() {
  if (!wrapper_.IsLoaded()) {
    SetUpdatePending(false);
    return nullptr;
  }
  ug_base* unit = CUG_with_patches::CreateDspUnit();
  if (auto* hosted = dynamic_cast<ug_vst_plugin*>(unit))
    hosted->set_plugin(&wrapper_, slots_.get(), static_cast<int32_t>(parameters_.size()), &automated_);
  return unit;
}

void Ctl_VST_Plugin::NotifyDsp() { PostToDspClones(ug_vst_plugin::kNotifyParameterMap, 0); }

// The GUI side of Automate. Each flag is taken back before the watchers are told, so a change that
// arrives while they read the value sets it again and is left for the next refresh.
void Ctl_VST_Plugin::Refresh() {
  PublishApp();
  for (const auto& parameter : parameters_)
    if (parameter && parameter->slot().changed.exchange(false)) parameter->notify_value_changed();
}

void Ctl_VST_Plugin::BuildContextMenu(ui::menu& menu, int x, int y, int view_type) {
  CUG_with_patches::BuildContextMenu(menu, x, y, view_type);
  if (!wrapper_.IsLoaded()) return;
  menu.append(kCommandVstPanel, "Panel Edit...");
  menu.append_separator();
  menu.append(kCommandLoadBank, "Load Bank");
  menu.append(kCommandSaveBank, "Save Bank");
  menu.append(kCommandLoadProgram, "Load Inst");
  menu.append(kCommandSaveProgram, "Save Inst");
}

void Ctl_VST_Plugin::OnCommand(int view_type, int command_id) {
  if (command_id == kCommandVstPanel) return OpenPanel();
  // The bank and program commands reach a plug-in only while one is loaded: without one there is
  // nothing to fill or read.
  const bool fx_file = command_id >= kCommandLoadBank && command_id <= kCommandSaveProgram;
  // The range test relies on the four bank and program commands having adjoining ids, Load Bank
  // the lowest and Save Inst the highest.
  if (fx_file && !wrapper_.IsLoaded()) return;
  CUG_with_patches::OnCommand(view_type, command_id);
}

void Ctl_VST_Plugin::OpenPanel() {
  if (!wrapper_.IsLoaded()) return;
  if (CRavelcordDocBase* document = GetDocument()) document->OpenView(this, kViewPanel, GetViewTitle());
}

void Ctl_VST_Plugin::BuildClientView(CVisualOb& host) {
  if (host.GetViewType() == kViewProperties) return CUG_with_patches::BuildClientView(host);
  if (!wrapper_.IsLoaded()) return;
  if (wrapper_.IsEditorOpen()) {
    os::show_message("Can't open VST Panel twice");
    return;
  }
  // The client depends on the plug-in's editor flag. It goes into the frame, the frame into the
  // program selector strip and the strip into the host; AddOwnedChild passes the ownership on, so
  // nothing is deleted here.
  CVisualOb* client = (wrapper_.GetFlags() & effFlagsHasEditor) != 0
                          ? static_cast<CVisualOb*>(new CControlClient_vst2(&wrapper_, this))
                          : new CControlClient_vst1(*this);
  auto* frame = new ScrollDecorator;
  frame->SetSizeMode(ScrollDecorator::kSizePropertyPage);
  frame->AddOwnedChild(client, false);
  CVisualOb* strip = AddProgramSelector(frame);
  host.AddOwnedChild(strip, false);
  strip->SetRectTo(host.GetLocalRect());
  if (host.HasFlags(kVisualShown)) strip->Show();
}

void Ctl_VST_Plugin::OnPaint(CVisualOb& host, ui::canvas& dc) {
  skin::font_selector font(host.GetSkin(), dc, "tty", ui::align_left | ui::align_top);
  if (wrapper_.IsLoaded()) {
    CUG_with_patches::OnPaint(host, dc);
  } else {
    dc.set_text_colour(kLoadErrorColour);
    dc.text_out(0, 20, "LOAD ERROR");
  }
  // ReloadIfFileChanged fills in the hour and minute; a negative minute means that there is no
  // time to show. A library written at 9:05 gives CREATED 9:05.
  if (modified_minute_ >= 0) {
    char created[32];
    std::snprintf(created, sizeof created, "CREATED %d:%02d", modified_hour_, modified_minute_);
    dc.set_text_colour(ui::rgb(0, 0, 0));
    dc.text_out(2, 30, created);
  }
}

void Ctl_VST_Plugin::OnLButtonUp(CVisualOb& host, uint32_t key_flags, ui::point p) {
  if (wrapper_.IsLoaded()) CUG_with_patches::OnLButtonUp(host, key_flags, p);
}

void Ctl_VST_Plugin::ActivateEditor(bool on) {
  if (on) wrapper_.EditTop();
  else wrapper_.EditSleep();
}

std::unique_ptr<ParameterIterator> Ctl_VST_Plugin::NewParameterIterator() {
  return std::make_unique<DualIterator>(std::make_unique<it_parameter_vst>(parameter_list_),
                                        CUG_with_patches::NewParameterIterator());
}

// Leaves the application pointer where other threads can read it without touching the document,
// and turns an idle request that had to wait into a real one. The exchange clears the flag in the
// same step, so a waiting request is passed on once.
void Ctl_VST_Plugin::PublishApp() {
  CRavelcordDocBase* document = GetDocument();
  published_app_.store(document ? document->GetApp() : nullptr, std::memory_order_release);
  if (idle_wanted_.exchange(false)) CDocOb::RequestIdle();
}

// Only the GUI thread walks from the document to the application; other threads get the pointer
// last published, which may be null.
CRavelcordAppBase* Ctl_VST_Plugin::App() {
  if (std::this_thread::get_id() != gui_thread_) return published_app_.load(std::memory_order_acquire);
  CRavelcordDocBase* document = GetDocument();
  return document ? document->GetApp() : nullptr;
}

void Ctl_VST_Plugin::RequestIdle() {
  // From inside the plug-in's processing this is the render side, which takes no lock of the
  // document's: a flag, that the next refresh on the GUI side turns into the request.
  if (ProcessingModule()) {
    // This flag is set before automated_, so whoever answers the second already finds the first.
    idle_wanted_.store(true);
    automated_.store(true);
    return;
  }
  if (std::this_thread::get_id() == gui_thread_) return CDocOb::RequestIdle();
  // A thread of the plug-in's own, while the GUI thread may be reading the tree: the application
  // takes requests from any thread; before it is known the request waits for the GUI side.
  if (CRavelcordAppBase* app = published_app_.load(std::memory_order_acquire)) app->RequestIdle(this);
  else idle_wanted_.store(true);
}

ug_vst_plugin* Ctl_VST_Plugin::ProcessingModule() const { return ug_vst_plugin::processing_module(&wrapper_); }

void Ctl_VST_Plugin::ProcessEvents(VstEvents* events) {
  // Events from another thread than the plug-in's processing have no time in the engine and would
  // race the render side's queue: they are dropped.
  if (ug_vst_plugin* module = ProcessingModule()) module->handle_plugin_events(events);
}

// The answer is null outside the module's own calls into the plug-in. The cast only fits the
// return type; the structure remains the module's.
VstTimeInfo* Ctl_VST_Plugin::GetTimeInfo(int32_t flags) {
  ug_vst_plugin* module = ProcessingModule();
  return module ? const_cast<VstTimeInfo*>(module->get_time_info(flags)) : nullptr;
}

// Prefers the rate of the engine that is rendering, then the application's, and falls back to
// 44100 when there is no application or its rate isn't above 0. The fraction is cut off.
int32_t Ctl_VST_Plugin::GetSampleRate() {
  if (ug_vst_plugin* module = ProcessingModule())
    return static_cast<int32_t>(module->GetMaster()->GetSampleRate());
  CRavelcordAppBase* app = App();
  const float rate = app ? app->GetSampleRate() : 0.0f;
  return rate > 0.0f ? static_cast<int32_t>(rate) : 44100;
}

int32_t Ctl_VST_Plugin::GetBlockSize() { return kEngineBlockSize; }

// Any thread, the plug-in's processing among them: only the parameters' slots are touched, never
// the parameter list, which the GUI owns. The watchers are told on the GUI thread, when the engine
// asks for the refresh; a slot of an unnamed index has no watcher and stays unread.
void Ctl_VST_Plugin::Automate(int32_t index, float value) {
  // An index equal to the count is refused too: the slots at count and count + 1 belong to the
  // program name and the program.
  if (index < 0 || index >= automatable_count_.load(std::memory_order_acquire)) return;
  slots_[static_cast<size_t>(index)].changed.store(true);
  automated_.store(true);
}

// Unlike wrapper_.SetProgram, which the save and load code uses to step through programs, this
// marks the document modified and tells the watchers.
void Ctl_VST_Plugin::SetProgram(int32_t program) {
  wrapper_.SetProgram(program);
  SetModified();
  NotifyProgramsChanged();
  OnFxFileLoaded();
}

// Tells the watchers from the back of the list: with 3 parameters the order is program, program
// name, then 2, 1, 0.
void Ctl_VST_Plugin::OnFxFileLoaded() {
  NotifyProgramsChanged();
  for (auto it = parameters_.rbegin(); it != parameters_.rend(); ++it)
    if (*it) (*it)->notify_value_changed();
}

void Ctl_VST_Plugin::SetProgramName(const std::string& name) {
  wrapper_.SetProgramName(name);
  NotifyProgramsChanged();
}

// The bytes are the plug-in's, so CaptureState copies them at once. Without a pointer the size is
// 0, whatever the plug-in returned.
int32_t Ctl_VST_Plugin::GetChunk(const void** data, bool is_program) {
  void* given = nullptr;
  const int32_t size = wrapper_.GetChunk(&given, is_program);
  *data = given;
  return given ? size : 0;
}

int32_t Ctl_VST_Plugin::SetChunk(const void* data, int32_t size, bool is_program) {
  return static_cast<int32_t>(wrapper_.SetChunk(data, size, is_program));
}

// A single program is the current one and needs no switching. For a bank each program is selected
// before its name and values are read, and the one selected at the start is restored at the end.
// With 10 values a program record takes 56 + 40 = 96 bytes, and a bank of 8 takes 156 + 8 * 96 =
// 924.
std::vector<uint8_t> Ctl_VST_Plugin::FxBytesOwn(bool is_program) {
  AEffect* effect = wrapper_.GetEffect();
  const int32_t current = wrapper_.GetProgram();
  const int32_t first = is_program ? current : 0;
  const int32_t last = is_program ? current : wrapper_.GetNumPrograms() - 1;
  const int32_t values = wrapper_.GetNumStoredParams();
  std::vector<uint8_t> bytes;
  if (!is_program) {
    put_fx_head(bytes, "FxBk", effect->uniqueID, effect->version, wrapper_.GetNumPrograms());
    bytes.resize(kBankHeaderBytes, 0);
  }
  for (int32_t p = first; p <= last; ++p) {
    if (!is_program) wrapper_.SetProgram(p);
    put_fx_head(bytes, "FxCk", effect->uniqueID, effect->version, values);
    const std::string name = wrapper_.GetProgramName();
    const size_t at = bytes.size();
    // The field is filled with zeros and at most 27 characters are copied, so the name ends in a
    // zero byte even when it is cut.
    bytes.resize(at + kFxNameBytes, 0);
    std::memcpy(&bytes[at], name.data(), std::min(name.size(), kFxNameBytes - 1));
    // Stored parameters beyond numParams are written as 0, which keeps the record as long as its
    // count says.
    for (int32_t i = 0; i < values; ++i)
      put_word(bytes, std::bit_cast<uint32_t>(i < effect->numParams ? effect->getParameter(effect, i) : 0.0f));
  }
  if (!is_program) wrapper_.SetProgram(current);
  return bytes;
}

void Ctl_VST_Plugin::SaveFxFileOwn(bool is_program, const std::string& path) {
  if (!wrapper_.GetEffect()) return;
  CDiskFile file;
  if (OpenFxFile(file, is_program ? "fxp" : "fxb", false, path)) return;
  const std::vector<uint8_t> bytes = FxBytesOwn(is_program);
  const bool written = file.Write(bytes.data(), bytes.size());
  // Close stands first in the test so that the file is closed after a failed write too, and a
  // failure while closing is also reported.
  if (!file.Close() || !written) os::show_message("Couldn't write file.\n");
}

void Ctl_VST_Plugin::LoadFxFileOwn(bool is_program, const std::string& path) {
  if (!wrapper_.GetEffect()) return;
  CDiskFile file;
  if (OpenFxFile(file, is_program ? "fxp" : "fxb", true, path)) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(file.GetLength()));
  if (file.Read(bytes.data(), bytes.size()) != bytes.size()) return os::show_message(kDamaged);
  file.Close();
  ApplyFxBytesOwn(is_program, bytes);
}

// Takes the layout FxBytesOwn writes, from a file or from memory. A record that fails a test ends
// the loop, but the programs before it keep their new values. A single program goes into the
// current one, so the caller selects the target first.
void Ctl_VST_Plugin::ApplyFxBytesOwn(bool is_program, const std::vector<uint8_t>& bytes) {
  AEffect* effect = wrapper_.GetEffect();
  size_t at = 0;
  if (!is_program) {
    if (bytes.size() < kBankHeaderBytes) return os::show_message(kDamaged);
    if (static_cast<int32_t>(word_at(bytes, 16)) != effect->uniqueID) return os::show_message(kNotCompatible);
    at = kBankHeaderBytes;
  }
  const int32_t current = wrapper_.GetProgram();
  const int32_t first = is_program ? current : 0;
  const int32_t last = is_program ? current : wrapper_.GetNumPrograms() - 1;
  for (int32_t p = first; p <= last; ++p) {
    wrapper_.SetProgram(p);
    // The position never passes the end of the bytes, so this subtraction can't wrap: the bank
    // header was measured above, and the count test below admits only values that are there.
    if (bytes.size() - at < kProgramHeaderBytes) {
      os::show_message(kDamaged);
      break;
    }
    if (static_cast<int32_t>(word_at(bytes, at + 16)) != effect->uniqueID) {
      os::show_message(kNotCompatible);
      break;
    }
    const uint32_t count = word_at(bytes, at + 24);
    const auto* name = reinterpret_cast<const char*>(&bytes[at + 28]);
    at += kProgramHeaderBytes;
    // Dividing the bytes left, instead of multiplying the count, keeps a huge count from
    // overflowing: with 40 bytes left, 10 values pass and 11 don't.
    if (count > (bytes.size() - at) / 4) {
      os::show_message(kDamaged);
      break;
    }
    // A name may fill all 28 bytes without a closing zero, so the search for its end is bounded.
    wrapper_.SetProgramName(std::string(name, strnlen(name, kFxNameBytes)));
    // The position moves past each value, but only those the plug-in has a parameter for are set.
    for (uint32_t i = 0; i < count; ++i, at += 4)
      if (static_cast<int32_t>(i) < effect->numParams)
        effect->setParameter(effect, static_cast<int32_t>(i), std::bit_cast<float>(word_at(bytes, at)));
  }
  wrapper_.SetProgram(current);
}

void Ctl_VST_Plugin::CopyPrograms(int first, int last) {
  if (!wrapper_.IsLoaded()) return;
  // Only the plug-in's own programs: the dialog offers numbers up to 128, and a program the
  // plug-in refuses to switch to would leave the copy's name on the source.
  first = std::max(first, 0);
  last = std::min(last, wrapper_.GetNumPrograms() - 1);
  const int32_t source = wrapper_.GetProgram();
  const std::string name = wrapper_.GetCachedProgramName(source);
  // The number in the name counts the source's place too: with first 0, last 3 and source 1, the
  // copies are called (Copy 1), (Copy 3) and (Copy 4).
  for (int32_t i = first, n = 1; i <= last; ++i, ++n) {
    if (i == source) continue;
    // A plug-in of version 1, or one that answers the copy request with 0, is served through its
    // program bytes. They are read while the source is still selected, then applied after
    // switching to the target.
    if (wrapper_.GetVstVersion() <= 1 || wrapper_.CopyProgram(i) == 0) {
      // Through the program's own bytes, kept in memory: no file is written beside the presets.
      const std::vector<uint8_t> program = FxBytesOwn(true);
      wrapper_.SetProgram(i);
      ApplyFxBytesOwn(true, program);
    }
    wrapper_.SetProgram(i);
    wrapper_.SetProgramName("(Copy " + std::to_string(n) + ") " + name);
    // Going back to the source each time lets the next round read it again as the current program.
    SetProgram(source);
  }
}

// The state is captured anew only while a plug-in is loaded; a patch saved without its plug-in
// writes back stored_, as it was read. When reading, the whole state is parsed before the library
// is looked for, so a failed load doesn't put the archive out of step.
void Ctl_VST_Plugin::Serialize(CArchive& ar) {
  CUG_with_patches::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteString(file_name_);
    ar.WriteInt32(unique_id_);
    if (wrapper_.IsLoaded()) {
      stored_ = CaptureState();
      assignments_apply_ = true;
    }
    WriteState(ar);
    return;
  }
  const int32_t v = GetFileVersion();
  if (v <= 49) {
    // A block of an older layout, of no use now.
    skip_int32s(ar, read_record_count(ar, 4));
    ar.ReadBytes(16);
    if (v > 45) skip_int32s(ar, 2);
  }
  const std::string name = ar.ReadString();
  file_name_ = v <= 54 ? FileNameOf(name) : name;
  unique_id_ = v > 54 ? ar.ReadInt32() : 0;
  ReadState(ar, v);
  const int32_t stored_id = unique_id_;
  if (FindAndResolvePlugin(file_name_)) ApplyState(stored_, v);
  else unique_id_ = stored_id;
}

vst_stored_state Ctl_VST_Plugin::CaptureState() {
  vst_stored_state state;
  AEffect* effect = wrapper_.GetEffect();
  state.chunks = wrapper_.ProgramsAreChunks();
  state.parameter_count = wrapper_.GetNumStoredParams();
  // A plug-in that reports no programs counts as having one; ApplyState uses the same rule when it
  // compares the numbers.
  const int32_t programs = std::max(1, wrapper_.GetNumPrograms());
  state.current_program = wrapper_.GetProgram();
  if (state.chunks) {
    const void* data = nullptr;
    const int32_t size = GetChunk(&data, false);
    if (data && size > 0)
      state.bank_chunk.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  }
  state.programs.clear();
  // The values of a program are the plug-in's only after switching to it, which a plug-in with
  // chunks need not be put through: its bank chunk holds them.
  const bool step = !state.chunks && programs > 1;
  for (int32_t p = 0; p < programs; ++p) {
    vst_stored_program program;
    program.name = wrapper_.GetCachedProgramName(p);
    if (!state.chunks) {
      if (step) wrapper_.SetProgram(p);
      for (int32_t i = 0; i < state.parameter_count; ++i)
        program.values.push_back(
            std::bit_cast<int32_t>(i < effect->numParams ? effect->getParameter(effect, i) : 0.0f));
    }
    state.programs.push_back(std::move(program));
  }
  if (step) wrapper_.SetProgram(state.current_program);
  // Each entry packs the controller into the upper 16 bits and the NRPN into the lower: 7 and 5
  // give 0x00070005. A null parameter still adds a 0, which keeps the positions equal to those in
  // parameters_.
  for (generic_parameter* entry : parameter_list_) {
    int32_t assignment = 0;
    if (entry) {
      const auto* parameter = static_cast<parameter_vst*>(entry);
      assignment = static_cast<int32_t>(static_cast<uint32_t>(parameter->get_midi_controller_id()) << 16 |
                                        (static_cast<uint32_t>(parameter->get_midi_nrpn()) & 0xFFFF));
    }
    state.midi_assignments.push_back(assignment);
  }
  return state;
}

// Values or the bank chunk are applied only if the number of programs, the storage kind and the
// number of parameters all match the plug-in. With 16 programs stored and 8 in the plug-in, the
// first 8 get their stored names but no values.
void Ctl_VST_Plugin::ApplyState(const vst_stored_state& state, int32_t v) {
  AEffect* effect = wrapper_.GetEffect();
  const bool matching = static_cast<int32_t>(state.programs.size()) == std::max(1, wrapper_.GetNumPrograms()) &&
                        state.chunks == wrapper_.ProgramsAreChunks() &&
                        state.parameter_count == wrapper_.GetNumStoredParams();
  const int32_t programs =
      std::min(static_cast<int32_t>(state.programs.size()), std::max(1, wrapper_.GetNumPrograms()));
  const bool values = matching && !state.chunks;
  for (int32_t p = 0; p < programs; ++p) {
    const vst_stored_program& program = state.programs[static_cast<size_t>(p)];
    // A record written without a plug-in has no names to give.
    if (program.name.empty() && !values) continue;
    wrapper_.SetProgram(p);
    if (!program.name.empty()) wrapper_.SetProgramName(program.name);
    if (!values) continue;
    const auto count =
        std::min({state.parameter_count, effect->numParams, static_cast<int32_t>(program.values.size())});
    for (int32_t i = 0; i < count; ++i)
      effect->setParameter(effect, i, std::bit_cast<float>(program.values[static_cast<size_t>(i)]));
  }
  wrapper_.SetProgram(state.current_program);
  // The bank chunk comes last: a plug-in that keeps its programs as chunks loads its preset when
  // a program is selected, which would play over the stored sound.
  if (matching && state.chunks && !state.bank_chunk.empty())
    SetChunk(state.bank_chunk.data(), static_cast<int32_t>(state.bank_chunk.size()), false);
  if (v > 63) {
    const size_t n = std::min(state.midi_assignments.size(), parameters_.size());
    for (size_t i = 0; i < n; ++i) {
      if (!parameters_[i]) continue;
      const int32_t value = state.midi_assignments[i];
      // The shift keeps the sign, so a controller of -1, stored as 0xFFFF in the upper half, comes
      // back as -1.
      parameters_[i]->slot().controller.store(value >> 16);
      parameters_[i]->set_midi_nrpn(value & 0xFFFF);
    }
  }
  if (v < 43) ApplyQuirks();
}

// Takes the fields in the order WriteState gives them. They go into a local state that replaces
// stored_ only at the end, so an exception on the way leaves the former one whole.
void Ctl_VST_Plugin::ReadState(CArchive& ar, int32_t v) {
  vst_stored_state state;
  state.chunks = ar.ReadInt32() != 0;
  // The count is read without a size per entry, because a state with chunks has no values behind
  // it; the loop below tests it where there are some.
  state.parameter_count = read_record_count(ar, 0);
  // Every program takes at least its name's length byte.
  const int32_t program_count = read_record_count(ar, 1);
  state.current_program = ar.ReadInt32();
  if (v > 38 && state.chunks) state.bank_chunk = ar.ReadBytes(static_cast<size_t>(read_record_count(ar, 1)));
  state.programs.clear();
  for (int32_t p = 0; p < program_count; ++p) {
    vst_stored_program program;
    program.name = ar.ReadString();
    // Chunks of single programs come from a layout that is no longer written: read and dropped.
    if (v < 39 && state.chunks) ar.ReadBytes(static_cast<size_t>(read_record_count(ar, 1)));
    if (!state.chunks) {
      // Tested before the resize, so a damaged count can't cause a huge allocation, and in 64
      // bits, so the product can't overflow. With 1000 parameters, 4000 bytes must be left.
      if (static_cast<uint64_t>(state.parameter_count) * 4 > ar.GetBytesLeft())
        throw classlib::archive_error(classlib::archive_error::reason::bad_length);
      program.values.resize(static_cast<size_t>(state.parameter_count));
      for (int32_t& value : program.values) value = ar.ReadInt32();
    }
    state.programs.push_back(std::move(program));
  }
  if (state.programs.empty()) state.programs.emplace_back();
  if (v > 41) {
    state.midi_assignments.resize(static_cast<size_t>(read_record_count(ar, 4)));
    for (int32_t& assignment : state.midi_assignments) assignment = ar.ReadInt32();
  }
  assignments_apply_ = v > 63;
  stored_ = std::move(state);
}

void Ctl_VST_Plugin::WriteState(CArchive& ar) const {
  ar.WriteInt32(stored_.chunks ? 1 : 0);
  ar.WriteInt32(stored_.parameter_count);
  ar.WriteInt32(static_cast<int32_t>(stored_.programs.size()));
  ar.WriteInt32(stored_.current_program);
  // The chunk's size is written even when it is 0, since ReadState expects it whenever the chunk
  // flag is set.
  if (stored_.chunks) {
    ar.WriteInt32(static_cast<int32_t>(stored_.bank_chunk.size()));
    ar.Write(stored_.bank_chunk);
  }
  for (const vst_stored_program& program : stored_.programs) {
    ar.WriteString(program.name);
    if (stored_.chunks) continue;
    // ReadState takes exactly parameter_count values per program, so one with fewer, such as the
    // empty program it adds itself, is filled up with zeros.
    for (int32_t i = 0; i < stored_.parameter_count; ++i)
      ar.WriteInt32(i < static_cast<int32_t>(program.values.size()) ? program.values[i] : 0);
  }
  // Assignments read from a file that did not apply them are not in force: none is written.
  if (!assignments_apply_) {
    ar.WriteInt32(0);
    return;
  }
  ar.WriteInt32(static_cast<int32_t>(stored_.midi_assignments.size()));
  for (int32_t assignment : stored_.midi_assignments) ar.WriteInt32(assignment);
}
