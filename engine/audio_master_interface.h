// What a DSP module needs from the audio master. RvAudioMaster implements it; until it exists the
// engine's own tests supply a small master of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/classlib/file.h"

class EventPool;
class HostPortRegistry;
class LookupTableRegistry;
class Refreshable;
class UIoManager;
class ug_base;

class AudioMasterInterface {
 public:
  // All run on the engine thread except Post, which the GUI thread calls.
  virtual uint32_t GetSampleClock() const = 0;
  // Start of the current engine block: always a multiple of the block size.
  virtual uint32_t GetBlockStart() const = 0;
  virtual uint32_t GetPieceEnd() const = 0;
  virtual int32_t GetBlockSize() const = 0;
  // The instance's own rate: hosts may run several instances at different rates in one process.
  virtual float GetSampleRate() const = 0;
  // The named tables the modules share (the application's); modules ask at open, never while
  // the engine renders.
  virtual LookupTableRegistry& GetLookupTables() = 0;
  // Must outlive every queue that holds one of its events.
  virtual EventPool& GetEventPool() = 0;
  virtual void ActivateModule(ug_base* module) = 0;
  virtual void WakeModule(ug_base* module) = 0;
  virtual void RemoveModule(ug_base* module) = 0;
  virtual void Post(ug_base* module, int32_t code, int32_t value) = 0;
  // Must not block or allocate: modules call it from the audio thread.
  virtual void ReportMessage(std::string_view text) = 0;
  // Render: queues the object for a Refresh on the GUI thread unless it is already pending.
  // Must not block or allocate.
  virtual void RequestGuiUpdate(Refreshable* item) = 0;
  // Where the host port modules register with the effect; none outside the plug-in.
  virtual HostPortRegistry* GetHostPorts() { return nullptr; }
  // Render: asks the engine's owner to stop and rebuild it; a master without one ignores it.
  virtual void RequestRestart() {}
  // The live-device timing object modules register with at open; none outside an application.
  virtual UIoManager* GetIoManager() const { return nullptr; }
  // Engine start: opens file on name completed for its file type ("wav", "mid", ...) by the module
  // registry. A name for writing must stay inside the type's folder. False, with a message for a
  // refused name, when the file is not opened; a master without a registry opens nothing.
  virtual bool LoadModuleFile(CDiskFile& file, const std::string& name, const std::string& file_type,
                              CDiskFile::OpenMode mode) {
    return false;
  }
  // Engine start: the path that name completes to for its file type, for messages; the name itself
  // from a master without a registry.
  virtual std::string ModuleFilePath(const std::string& name, const std::string& file_type) { return name; }
  // Engine start: name completed for its file type and opened for reading, from disk or else the
  // patch's embedded copy; null when neither exists. An embedded copy comes as a read-only
  // memory file over bytes that outlive the engine, which modules may keep reading while it runs.
  virtual std::unique_ptr<CFile> OpenModuleFile(const std::string& name, const std::string& file_type) {
    return nullptr;
  }

  // The sample clock and block start as the master keeps them, for the modules that read both at
  // every piece without a call; null from a master that keeps them otherwise, whose modules call
  // GetSampleClock and GetBlockStart.
  struct clock_words {
    uint32_t sample_clock = 0;
    uint32_t block_start = 0;
  };
  virtual const clock_words* GetClockWords() const { return nullptr; }

 protected:
  ~AudioMasterInterface() = default;
};
