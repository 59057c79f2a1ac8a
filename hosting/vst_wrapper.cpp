/*
 * Loads a VST 2 library, opens its effect and carries calls both ways between the host and the
 * plug-in. Load calls the entry point, checks the record it returns and lists it with its wrapper;
 * most later requests go through Dispatch. The plug-in calls back through one plain function,
 * which finds the wrapper by its effect or, while the entry point still runs, by the calling
 * thread, and the wrapper's owner answers what the wrapper can't. Program names are cached on
 * first demand, with earlier renames kept aside until then. Unload takes all this down in a fixed
 * order, closing the library last.
 */
#include "hosting/vst_wrapper.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>

#include "platform/os/message_service.h"

namespace {

// Plug-ins often write longer texts than the customary 8 to 24 characters: every text buffer
// given to a plug-in is this big and zeroed.
constexpr size_t kTextBuffer = 256;
using text_buffer = std::array<char, kTextBuffer>;

// Packs the first character into the highest byte: "RNBW" gives 0x524E4257. The array parameter
// accepts only literals of exactly four characters and their closing zero.
constexpr int32_t four_cc(const char (&c)[5]) {
  return static_cast<int32_t>(static_cast<uint32_t>(c[0]) << 24 | static_cast<uint32_t>(c[1]) << 16 |
                              static_cast<uint32_t>(c[2]) << 8 | static_cast<uint32_t>(c[3]));
}

// The bounded length matters when a plug-in fills the whole buffer and leaves no zero: the text
// then ends at 256 bytes.
std::string text_of(const text_buffer& buffer) {
  return std::string(buffer.data(), strnlen(buffer.data(), kTextBuffer));
}

// Held by the methods that change slots or entries. RouteHostCallback reads the atomics without
// it, so a host call from a processing thread doesn't wait for another plug-in's load.
std::mutex& list_lock() {
  static std::mutex lock;
  return lock;
}

// The format must hold a "%s", since replace throws on a position that was not found. Only the
// first one is filled, and the inserted text is not scanned again, so a percent sign in a path
// stays as it is.
std::string format_message(const char* format, const std::string& a) {
  std::string text = format;
  text.replace(text.find("%s"), 2, a);
  return text;
}

}  // namespace

// One list serves the whole process, because the callback given to plug-ins is a plain function
// that carries no wrapper of its own.
VST_Wrapper_List& VST_Wrapper_List::instance() {
  static VST_Wrapper_List list;
  return list;
}

// A slot is free while its wrapper is null. The effect is stored first, so a lookup that meets a
// half-filled slot sees a null wrapper and moves on. False means that every slot is taken.
bool VST_Wrapper_List::Add(VST_Wrapper* wrapper, AEffect* effect) {
  std::lock_guard guard(list_lock());
  for (slot& s : slots_) {
    if (s.wrapper.load() != nullptr) continue;
    s.effect.store(effect);
    s.wrapper.store(wrapper);
    return true;
  }
  return false;
}

void VST_Wrapper_List::Remove(VST_Wrapper* wrapper) {
  std::lock_guard guard(list_lock());
  for (slot& s : slots_) {
    if (s.wrapper.load() != wrapper) continue;
    s.effect.store(nullptr);
    s.wrapper.store(nullptr);
  }
}

int32_t VST_Wrapper_List::Count() const {
  return static_cast<int32_t>(std::count_if(std::begin(slots_), std::end(slots_),
                                            [](const slot& s) { return s.wrapper.load() != nullptr; }));
}

// Tries the registered effects first, then the threads that are inside an entry point. A call that
// matches neither gets 0, the same answer as an unhandled opcode.
intptr_t VST_Wrapper_List::RouteHostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                             void* ptr, float opt) {
  if (effect != nullptr) {
    for (slot& s : slots_) {
      if (s.effect.load(std::memory_order_acquire) != effect) continue;
      if (VST_Wrapper* wrapper = s.wrapper.load(std::memory_order_acquire))
        return wrapper->HandleHostCallback(opcode, index, value, ptr, opt);
    }
  }
  // Until the entry point returns, its record is in no slot, and the plug-in may pass null or a
  // record the host has not seen. The thread noted by BeginEntry identifies the wrapper instead.
  const std::thread::id caller = std::this_thread::get_id();
  // The innermost entry of the thread, should one plug-in's entry load another.
  for (int32_t i = kEntryCapacity; i-- > 0;) {
    // This acquire pairs with the release in BeginEntry: once the thread matches, the wrapper
    // stored before it is visible, so the relaxed load below is enough.
    if (entries_[i].thread.load(std::memory_order_acquire) != caller) continue;
    if (VST_Wrapper* wrapper = entries_[i].wrapper.load(std::memory_order_relaxed))
      return wrapper->HandleHostCallback(opcode, index, value, ptr, opt);
  }
  return 0;
}

// Notes that this thread is about to run the wrapper's entry point. On false nothing was noted and
// Load must not call the entry.
bool VST_Wrapper_List::BeginEntry(VST_Wrapper* wrapper) {
  std::lock_guard guard(list_lock());
  for (entry& e : entries_) {
    if (e.wrapper.load(std::memory_order_relaxed) != nullptr) continue;
    e.wrapper.store(wrapper, std::memory_order_relaxed);
    e.thread.store(std::this_thread::get_id(), std::memory_order_release);
    return true;
  }
  return false;
}

// Must run on the thread that called BeginEntry, as both wrapper and thread have to match.
void VST_Wrapper_List::EndEntry(VST_Wrapper* wrapper) {
  std::lock_guard guard(list_lock());
  for (entry& e : entries_) {
    if (e.wrapper.load(std::memory_order_relaxed) != wrapper ||
        e.thread.load(std::memory_order_relaxed) != std::this_thread::get_id())
      continue;
    // A default id equals no running thread, so lookups stop matching this entry before its
    // wrapper is cleared.
    e.thread.store(std::thread::id(), std::memory_order_release);
    e.wrapper.store(nullptr, std::memory_order_relaxed);
  }
}

// Exceptions from the host's side end here instead of unwinding through the plug-in's own frames.
intptr_t vst_host_callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  try {
    return VST_Wrapper_List::instance().RouteHostCallback(effect, opcode, index, value, ptr, opt);
  } catch (...) {
    return 0;
  }
}

// Returns 0 when the effect is open and 1 after showing a message; a failure leaves the effect
// null and the path empty. An effect that is already loaded has to be unloaded first, because
// nothing here closes it.
int VST_Wrapper::Load(const std::string& path) {
  std::string library_file = path;
  if (owner_->UseTempCopy()) {
    const size_t dot = path.rfind('.');
    // "/vst/Synth.so" is opened as "/vst/Synth.tmp", which leaves the original file free to be
    // replaced while the plug-in is loaded. Messages about the entry point and path_ still use the
    // original path.
    library_file = (dot == std::string::npos ? path : path.substr(0, dot)) + ".tmp";
    std::error_code error;
    std::filesystem::copy_file(path, library_file, std::filesystem::copy_options::overwrite_existing, error);
  }
  path_.clear();

  std::string message;
  std::error_code missing;
  // A missing file passes this test on purpose of order: it then fails in open, whose own error
  // text goes into the message.
  if (std::filesystem::exists(library_file, missing) && !os::is_native_shared_object(library_file)) {
    message = "Can't load VST Plugin(not a shared library for this machine). (" + library_file + ").";
  } else if (!library_.open(library_file)) {
    message = "Can't load VST Plugin(" + library_.error() + "). (" + library_file + ").";
  } else {
    void* entry = library_.symbol("VSTPluginMain");
    // Older VST 2 plug-ins export their entry point as "main".
    if (entry == nullptr) entry = library_.symbol("main");
    if (entry == nullptr) {
      message = format_message("Can't open VST Plugin. (Plugin Entrypoint call failed). (%s).", path);
    } else {
      AEffect* effect = nullptr;
      const bool entered = VST_Wrapper_List::instance().BeginEntry(this);
      if (entered) {
        try {
          effect = reinterpret_cast<VstPluginMainProc>(entry)(&vst_host_callback);
        } catch (...) {
          // An entry that throws is reported like one that returned null, as not a VST plug-in.
          effect = nullptr;
        }
        VST_Wrapper_List::instance().EndEntry(this);
      }
      if (!entered) {
        message = format_message("Can't open VST Plugin. (too many plugins). (%s).", path);
      } else if (effect == nullptr || effect->magic != kEffectMagic) {
        message = format_message("Can't open VST Plugin. (not a vst plugin). (%s).", path);
      } else if (const std::string lie = RefusalOf(*effect); !lie.empty()) {
        message = format_message(("Can't open VST Plugin. (" + lie + "). (%s).").c_str(), path);
        // Refused, it is still given its close, in which a plug-in frees what its entry made.
        if (effect->dispatcher) {
          try {
            // Called directly, since effect_ is still null here and Dispatch would do nothing.
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
          } catch (...) {
          }
        }
      } else if (!VST_Wrapper_List::instance().Add(this, effect)) {
        message = format_message("Can't open VST Plugin. (too many plugins). (%s).", path);
      } else {
        // Has to be set before effOpen is sent, because Dispatch returns 0 without an effect.
        effect_ = effect;
        path_ = path;
        // Host calls from inside effOpen find the wrapper through its effect now.
        Dispatch(effOpen);
        // What it says of itself may change as it opens: it is held to the same bounds after.
        const std::string opened_lie = RefusalOf(*effect);
        if (opened_lie.empty()) {
          OpenEffect();
          return 0;
        }
        message = format_message(("Can't open VST Plugin. (" + opened_lie + "). (%s).").c_str(), path);
        VST_Wrapper_List::instance().Remove(this);
        Dispatch(effClose);
        // Cleared only after effClose, which Dispatch could not deliver otherwise.
        effect_ = nullptr;
        path_.clear();
      }
    }
    // Reached by each failure after a successful open, once the last call into the library's code
    // has returned.
    library_.close();
  }
  effect_ = nullptr;
  os::show_message(message);
  return 1;
}

// Only the null entries and counts that the host would trust: each one is called or looped over
// without a further check.
std::string VST_Wrapper::RefusalOf(const AEffect& effect) {
  if (!effect.dispatcher) return "it has no dispatcher";
  if (!effect.getParameter || !effect.setParameter) return "it has no parameter entries";
  if (!effect.process && !effect.processReplacing) return "it has no processing entry";
  const struct {
    int32_t count;
    int32_t most;
    const char* what;
  } counts[] = {{effect.numPrograms, kMaxPrograms, "programs"},
                {effect.numParams, kMaxParams, "parameters"},
                {effect.numInputs, kMaxAudioPlugs, "inputs"},
                {effect.numOutputs, kMaxAudioPlugs, "outputs"}};
  // The limits are inclusive: a count equal to its maximum passes, and so does zero.
  for (const auto& c : counts) {
    if (c.count < 0) return "it claims " + std::to_string(c.count) + " " + c.what + ", a count below zero";
    if (c.count > c.most)
      return "it claims " + std::to_string(c.count) + " " + c.what + ", more than " + std::to_string(c.most);
  }
  // A patch keeps every program's values of a plug-in without chunks.
  const int64_t values = static_cast<int64_t>(std::max(1, effect.numPrograms)) * effect.numParams;
  // The product is taken in 64 bits so that two large counts can't overflow it. Zero programs
  // count as one: 0 programs of 10 parameters make 10 values. Plug-ins with chunks are exempt from
  // this limit.
  if (!(effect.flags & effFlagsProgramChunks) && values > kMaxStoredValues)
    return "it claims " + std::to_string(effect.numPrograms) + " programs of " + std::to_string(effect.numParams) +
           " parameters, more than " + std::to_string(kMaxStoredValues) + " values";
  return {};
}

void VST_Wrapper::OpenEffect() {
  // The program names are read when first asked for: a plug-in that loads a preset on every
  // program change would otherwise load each of its presets as it opens.
  program_names_.clear();
  renamed_programs_.clear();
  names_read_ = false;
}

// Asks for each name by index first, and visits only the programs that gave none by switching to
// them. With three programs of which only program 1 answers, switched holds 0 and 2. The caller
// makes sure an effect is loaded.
void VST_Wrapper::ReadProgramNames() {
  // Set before the plug-in is called, so that a name requested from inside these calls does not
  // start a second reading.
  names_read_ = true;
  const int32_t count = effect_->numPrograms;
  const int32_t version = GetVstVersion();
  program_names_.assign(static_cast<size_t>(std::max(0, count)), std::string());
  std::vector<int32_t> switched;
  for (int32_t i = 0; i < count; ++i) {
    text_buffer name{};
    if (version > 1 && Dispatch(effGetProgramNameIndexed, i, -1, name.data()) == 1)
      program_names_[static_cast<size_t>(i)] = text_of(name);
    else switched.push_back(i);
  }
  if (!switched.empty()) {
    // Switching programs reloads them in some plug-ins: the current one's sound, edits included,
    // is taken first and given back after.
    const int32_t current = GetProgram();
    std::vector<uint8_t> chunk;
    std::vector<float> values;
    if (ProgramsAreChunks()) {
      void* data = nullptr;
      const int32_t size = GetChunk(&data, true);
      // The chunk's memory is the plug-in's own and may change with the next program switch, so
      // its bytes are copied now.
      if (data && size > 0)
        chunk.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    } else {
      for (int32_t i = 0; i < effect_->numParams; ++i) values.push_back(effect_->getParameter(effect_, i));
    }
    for (int32_t i : switched) {
      Dispatch(effSetProgram, 0, i);
      text_buffer name{};
      Dispatch(effGetProgramName, 0, 0, name.data());
      program_names_[static_cast<size_t>(i)] = text_of(name);
    }
    // The switch back comes first, because the chunk or values apply to whichever program is
    // current. If 2 was current and the loop ended on 7, restoring earlier would overwrite program
    // 7.
    Dispatch(effSetProgram, 0, current);
    if (!chunk.empty()) SetChunk(chunk.data(), static_cast<int32_t>(chunk.size()), true);
    for (size_t i = 0; i < values.size(); ++i) effect_->setParameter(effect_, static_cast<int32_t>(i), values[i]);
  }
  // Names given before this reading win over what the plug-in reports.
  for (const auto& [index, name] : renamed_programs_)
    if (index < static_cast<int32_t>(program_names_.size())) program_names_[static_cast<size_t>(index)] = name;
  renamed_programs_.clear();
}

void VST_Wrapper::Unload() {
  if (!effect_) return;
  owner_->CancelIdle();
  // From here on, host calls made while the plug-in suspends and closes no longer reach this
  // wrapper through its effect.
  VST_Wrapper_List::instance().Remove(this);
  // A plug-in is switched off before it closes, as every host does; some free their processing
  // state only there.
  if (resumed_) Suspend();
  // The plug-in frees its record in effClose: it is never touched afterwards.
  Dispatch(effClose);
  effect_ = nullptr;
  program_names_.clear();
  renamed_programs_.clear();
  names_read_ = false;
  editor_open_ = false;
  need_idle_ = false;
  // Last, because the dispatcher called above is code inside this library.
  library_.close();
}

// An absent effect and a plug-in that throws both give 0, which callers can't tell from a
// plug-in's own 0.
intptr_t VST_Wrapper::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  if (!effect_ || !effect_->dispatcher) return 0;
  try {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
  } catch (...) {
    return 0;
  }
}

std::string VST_Wrapper::DispatchText(int32_t opcode, int32_t index) {
  text_buffer buffer{};
  Dispatch(opcode, index, 0, buffer.data());
  return text_of(buffer);
}

// A number from a patch or a host's text is refused outside the plug-in's programs, which it
// indexes with it.
intptr_t VST_Wrapper::SetProgram(int32_t program) {
  // A plug-in that claims no programs still accepts program 0; one with 16 accepts 0 to 15.
  if (!effect_ || program < 0 || program >= std::max(1, effect_->numPrograms)) return 0;
  return Dispatch(effSetProgram, 0, program);
}
int32_t VST_Wrapper::GetProgram() { return static_cast<int32_t>(Dispatch(effGetProgram)); }

intptr_t VST_Wrapper::SetProgramName(const std::string& name) {
  if (!effect_) return 0;
  const int32_t current = GetProgram();
  if (!names_read_) {
    // Kept for the names not read yet: the name given stands even where the plug-in drops it.
    if (current >= 0 && current < effect_->numPrograms) renamed_programs_[current] = name;
  } else if (current >= 0 && current < static_cast<int32_t>(program_names_.size())) {
    program_names_[static_cast<size_t>(current)] = name;
  }
  text_buffer buffer{};
  // The plug-in gets at most 49 bytes, and the zeroed buffer ends them. A 60-character name is
  // therefore cached whole but reaches the plug-in cut.
  std::memcpy(buffer.data(), name.data(), std::min<size_t>(name.size(), 49));
  return Dispatch(effSetProgramName, 0, 0, buffer.data());
}

std::string VST_Wrapper::GetProgramName() { return DispatchText(effGetProgramName, 0); }
std::string VST_Wrapper::GetParamLabel(int32_t index) { return DispatchText(effGetParamLabel, index); }
std::string VST_Wrapper::GetParamDisplay(int32_t index) { return DispatchText(effGetParamDisplay, index); }

std::string VST_Wrapper::GetParamName(int32_t index) {
  text_buffer buffer{};
  Dispatch(effGetParamName, index, 0, buffer.data());
  buffer[20] = 0;
  // The name ends at 20 bytes, at a zero or at the first byte outside ASCII, whichever comes
  // first: "Größe" becomes "Gr".
  size_t length = 0;
  while (length < 20 && buffer[length] != 0 && static_cast<unsigned char>(buffer[length]) < 128) ++length;
  return std::string(buffer.data(), length);
}

void VST_Wrapper::SetSampleRate(float rate) { Dispatch(effSetSampleRate, 0, 0, nullptr, rate); }
void VST_Wrapper::SetBlockSize(int32_t size) { Dispatch(effSetBlockSize, 0, size); }
void VST_Wrapper::Suspend() {
  resumed_ = false;
  Dispatch(effMainsChanged, 0, 0);
}
// The flag tells Unload whether the plug-in still has to be switched off before it closes.
void VST_Wrapper::Resume() {
  resumed_ = true;
  Dispatch(effMainsChanged, 0, 1);
}

vst_rect VST_Wrapper::EditGetRect() {
  vst_rect rect;
  ERect* given = nullptr;
  Dispatch(effEditGetRect, 0, 0, &given);
  // The plug-in hands out a pointer to its own rectangle, so the values are copied. Without one
  // the default rectangle is returned.
  if (given != nullptr) rect = {given->left, given->top, given->right, given->bottom};
  return rect;
}

void VST_Wrapper::EditOpen(void* parent) {
  if (!effect_) return;
  Dispatch(effEditOpen, 0, 0, parent);
  owner_->RequestIdle();
  // Set after effEditOpen, so an idle call that arrives while the editor is opening sends it no
  // effEditIdle.
  editor_open_ = true;
}

void VST_Wrapper::EditClose() {
  if (!effect_) return;
  editor_open_ = false;
  // Idle calls go on after the editor closes if the plug-in asked for them itself through
  // audioMasterNeedIdle.
  if (!need_idle_) owner_->CancelIdle();
  Dispatch(effEditClose);
}

bool VST_Wrapper::Idle() {
  if (editor_open_) Dispatch(effEditIdle);
  // The plug-in keeps getting effIdle for as long as it answers 1; any other answer ends its
  // request.
  if (need_idle_ && Dispatch(effIdle) != 1) need_idle_ = false;
  return true;
}

void VST_Wrapper::EditTop() { Dispatch(effEditTop); }
void VST_Wrapper::EditSleep() { Dispatch(effEditSleep); }

// Index 1 asks for the current program and 0 for the whole bank. The pointer stays null if the
// plug-in sets none, so callers check it as well as the size.
int32_t VST_Wrapper::GetChunk(void** data, bool is_preset) {
  *data = nullptr;
  return static_cast<int32_t>(Dispatch(effGetChunk, is_preset ? 1 : 0, 0, data));
}

intptr_t VST_Wrapper::SetChunk(const void* data, int32_t size, bool is_preset) {
  if (!effect_ || !data || size < 0) return 0;
  // Some plug-ins keep their chunk as text and read it up to a zero that their own chunk does not
  // hold: they get a copy with one after it.
  std::vector<uint8_t> copy(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  copy.push_back(0);
  // The size leaves out the added zero: a 10-byte chunk is passed as 10, in a buffer of 11. The
  // copy lives only for this call.
  return Dispatch(effSetChunk, is_preset ? 1 : 0, size, copy.data());
}

std::string VST_Wrapper::GetEffectName() {
  std::string name;
  if (GetVstVersion() > 1) name = DispatchText(effGetEffectName, 0);
  if (!name.empty()) return name;
  // Without a name of its own the plug-in is named after its file: "C:\Vst\Synth.dll" gives
  // "Synth". Both kinds of slash are accepted.
  name = path_;
  if (const size_t slash = name.find_last_of("\\/"); slash != std::string::npos) name = name.substr(slash + 1);
  if (const size_t dot = name.rfind('.'); dot != std::string::npos) name = name.substr(0, dot);
  return name;
}

bool VST_Wrapper::CanDo(const std::string& question) {
  if (!effect_) return false;
  // The plug-in with this id counts as taking MIDI events without being asked.
  if (question == "sendVstMidiEvent" && effect_->uniqueID == four_cc("RNBW")) return true;
  text_buffer buffer{};
  std::memcpy(buffer.data(), question.data(), std::min<size_t>(question.size(), 49));
  // Only 1 is a yes; the answers for "no" and "don't know" both give false.
  return Dispatch(effCanDo, 0, 0, buffer.data()) == 1;
}

int32_t VST_Wrapper::GetVstVersion() { return static_cast<int32_t>(Dispatch(effGetVstVersion)); }
intptr_t VST_Wrapper::CopyProgram(int32_t destination) { return Dispatch(effCopyProgram, destination); }

int32_t VST_Wrapper::GetNumStoredParams() {
  if (!effect_) return 0;
  // For this one name the count is fixed at 1000, whatever numParams says, so the result is not a
  // substitute for numParams as a bound on the plug-in's parameters.
  return GetEffectName() == "GakStoar Delta" ? 1000 : effect_->numParams;
}

// The first call may switch through the plug-in's programs to read their names, so it can be slow.
// An index outside the list gives an empty name.
std::string VST_Wrapper::GetCachedProgramName(int32_t index) {
  if (effect_ && !names_read_) ReadProgramNames();
  if (index < 0 || index >= static_cast<int32_t>(program_names_.size())) return {};
  return program_names_[static_cast<size_t>(index)];
}

// Runs on whichever thread the plug-in calls from, so the owner's methods used here must cope with
// calls from outside the GUI thread.
intptr_t VST_Wrapper::HandleHostCallback(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  switch (opcode) {
    case audioMasterAutomate: owner_->Automate(index, opt); return 0;
    // Plug-ins commonly ask this from inside their entry point, before their effect exists, which
    // is when the lookup by thread is needed.
    case audioMasterVersion: return 2;
    case audioMasterIdle: owner_->RequestIdle(); return 0;
    case audioMasterWantMidi: return 1;
    case audioMasterGetTime: return reinterpret_cast<intptr_t>(owner_->GetTimeInfo(static_cast<int32_t>(value)));
    case audioMasterProcessEvents: owner_->ProcessEvents(static_cast<VstEvents*>(ptr)); return 0;
    case audioMasterGetParameterQuantization: return 1;
    case audioMasterNeedIdle:
      // Set before idle calls are requested, so that the first one already sends effIdle.
      need_idle_ = true;
      owner_->RequestIdle();
      return 0;
    case audioMasterGetSampleRate: return owner_->GetSampleRate();
    case audioMasterGetBlockSize: return owner_->GetBlockSize();
    case audioMasterGetVendorString:
      if (ptr) std::strcpy(static_cast<char*>(ptr), kVendorString);
      return 0;
    case audioMasterGetProductString:
      if (ptr) std::strcpy(static_cast<char*>(ptr), kProductString);
      return 0;
    case audioMasterGetVendorVersion: return 1;
    case audioMasterGetLanguage: return 1;
    default: return 0;
  }
}
