// The one object that talks to a hosted VST 2 plug-in: it loads the library, opens the plug-in,
// makes every dispatcher call the hosting code needs and answers the plug-in's host calls through
// its owner. The owner (the hosted plug-in's document object) embeds it. GUI, except the
// processing entries, which the plug-in's DSP module calls on the audio thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/dynamic_library.h"
#include "platform/vst2/vst2_abi.h"

// What the wrapper asks of its owner when the plug-in calls its host.
class VST_HostApp {
 public:
  virtual ~VST_HostApp() = default;
  virtual void RequestIdle() = 0;
  virtual void CancelIdle() = 0;
  // Any thread: events the plug-in sends to its host.
  virtual void ProcessEvents(VstEvents* events) = 0;
  // Any thread: the engine's time information; null when there is none.
  virtual VstTimeInfo* GetTimeInfo(int32_t flags) = 0;
  virtual int32_t GetSampleRate() = 0;
  virtual int32_t GetBlockSize() = 0;
  virtual bool PromptFileName(const std::string& file_type, const std::string& title, std::string& name) {
    return false;
  }
  // Any thread: the plug-in changed one of its parameters itself.
  virtual void Automate(int32_t index, float value) {}
  virtual bool UseTempCopy() { return false; }
};

struct vst_rect {
  int32_t left = 0, top = 0, right = 20, bottom = 20;
};

class VST_Wrapper {
 public:
  static constexpr const char* kVendorString = "Ravelcord";
  static constexpr const char* kProductString = "Ravelcord";
  // The most of each that a plug-in may claim: the host loops over them and makes room for each.
  static constexpr int32_t kMaxPrograms = 1 << 16;
  static constexpr int32_t kMaxParams = 1 << 16;
  static constexpr int32_t kMaxAudioPlugs = 256;
  static constexpr int32_t kMaxStoredValues = 1 << 22;

  explicit VST_Wrapper(VST_HostApp* owner) : owner_(owner) {}
  ~VST_Wrapper() { Unload(); }
  VST_Wrapper(const VST_Wrapper&) = delete;
  VST_Wrapper& operator=(const VST_Wrapper&) = delete;

  // 0 on success, 1 on failure, with the failure's message shown.
  int Load(const std::string& path);
  void Unload();
  bool IsLoaded() const { return effect_ != nullptr; }
  AEffect* GetEffect() const { return effect_; }
  const std::string& GetPath() const { return path_; }

  intptr_t SetProgram(int32_t program);
  int32_t GetProgram();
  intptr_t SetProgramName(const std::string& name);
  std::string GetProgramName();
  std::string GetParamLabel(int32_t index);
  std::string GetParamDisplay(int32_t index);
  std::string GetParamName(int32_t index);
  void SetSampleRate(float rate);
  void SetBlockSize(int32_t size);
  void Suspend();
  void Resume();
  vst_rect EditGetRect();
  void EditOpen(void* parent);
  void EditClose();
  bool Idle();
  void EditTop();
  void EditSleep();
  int32_t GetChunk(void** data, bool is_preset);
  intptr_t SetChunk(const void* data, int32_t size, bool is_preset);
  std::string GetEffectName();
  bool CanDo(const std::string& question);
  int32_t GetVstVersion();
  intptr_t CopyProgram(int32_t destination);

  int32_t GetNumPrograms() const { return effect_->numPrograms; }
  int32_t GetNumParams() const { return effect_->numParams; }
  int32_t GetNumInputs() const { return effect_->numInputs; }
  int32_t GetNumOutputs() const { return effect_->numOutputs; }
  int32_t GetFlags() const { return effect_ ? effect_->flags : 0; }
  bool CanReplacing() const { return (GetFlags() & effFlagsCanReplacing) != 0; }
  bool ProgramsAreChunks() const { return (GetFlags() & effFlagsProgramChunks) != 0; }
  int32_t GetNumStoredParams();
  // Read from the plug-in on the first call, every name at once, as it answers then.
  std::string GetCachedProgramName(int32_t index);
  bool IsEditorOpen() const { return editor_open_; }

  // Why the host cannot take the plug-in as it describes itself; empty when it can.
  static std::string RefusalOf(const AEffect& effect);

  // Any thread, from inside the plug-in.
  intptr_t HandleHostCallback(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

  // Render: around a processing call of the plug-in, the module making it. Its host calls from
  // that thread then find the module; from any other thread they find none. The thread is told by
  // its identity, not by a thread-local variable: this library's thread storage is allocated on
  // each thread's first use (the audio thread's first block) unless it is in the process's small
  // static block, which every differently named copy of the library loaded would take a part of.
  void BeginProcessing(class ug_vst_plugin* module) {
    processing_module_.store(module, std::memory_order_relaxed);
    processing_thread_.store(std::this_thread::get_id(), std::memory_order_release);
  }
  void EndProcessing() { processing_thread_.store(std::thread::id(), std::memory_order_release); }
  // Any thread: the module processing the plug-in on this thread, or null.
  class ug_vst_plugin* ProcessingModuleOfThisThread() const {
    return processing_thread_.load(std::memory_order_acquire) == std::this_thread::get_id()
               ? processing_module_.load(std::memory_order_relaxed)
               : nullptr;
  }

 private:
  intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
  std::string DispatchText(int32_t opcode, int32_t index);
  void OpenEffect();
  void ReadProgramNames();

  std::string path_;
  std::vector<std::string> program_names_;
  bool names_read_ = false;
  // Names given to programs before the names were read.
  std::map<int32_t, std::string> renamed_programs_;
  AEffect* effect_ = nullptr;
  os::dynamic_library library_;
  VST_HostApp* owner_;
  std::atomic<bool> need_idle_{false};
  bool editor_open_ = false;
  // Between effMainsChanged 1 and 0; engine start and stop set it, unloading reads it.
  std::atomic<bool> resumed_{false};
  std::atomic<std::thread::id> processing_thread_{};
  std::atomic<class ug_vst_plugin*> processing_module_{nullptr};
  static_assert(std::atomic<std::thread::id>::is_always_lock_free);
};

// The loaded wrappers, for the host callback to find the calling plug-in's wrapper. Changed on the
// GUI side under a lock of its own; walked by host calls from any thread without a lock, so a
// host call from the audio thread never waits for a load on the GUI thread.
class VST_Wrapper_List {
 public:
  static constexpr int32_t kCapacity = 1024;

  static VST_Wrapper_List& instance();
  // GUI: false when the list is full.
  bool Add(VST_Wrapper* wrapper, AEffect* effect);
  // GUI.
  void Remove(VST_Wrapper* wrapper);
  int32_t Count() const;
  // Any thread. A call whose effect is no loaded one's goes to the wrapper whose plug-in is inside
  // its entry on the calling thread, which has no effect to be found by yet.
  intptr_t RouteHostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
  // GUI: around a plug-in's entry, the wrapper calling it on this thread; false when the list of
  // entries in progress is full.
  bool BeginEntry(VST_Wrapper* wrapper);
  void EndEntry(VST_Wrapper* wrapper);

 private:
  struct slot {
    std::atomic<AEffect*> effect{nullptr};
    std::atomic<VST_Wrapper*> wrapper{nullptr};
  };
  // An entry in progress, by its thread's identity, as VST_Wrapper::BeginProcessing says why.
  struct entry {
    std::atomic<std::thread::id> thread{};
    std::atomic<VST_Wrapper*> wrapper{nullptr};
  };
  static constexpr int32_t kEntryCapacity = 64;
  slot slots_[kCapacity];
  entry entries_[kEntryCapacity];
};

// The host callback every hosted plug-in gets.
intptr_t vst_host_callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
