// What a DSP module needs from the audio master. RvAudioMaster implements it; until it exists the
// engine's own tests supply a small master of their own.
#pragma once

#include <cstdint>
#include <string_view>

class EventPool;
class HostPortRegistry;
class LookupTableRegistry;
class Refreshable;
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
  // Render: the engine stops after this span and starts again.
  virtual void RequestRestart() {}
  // Render: queues the object for a Refresh on the GUI thread unless it is already pending.
  // Must not block or allocate.
  virtual void RequestGuiUpdate(Refreshable* item) = 0;
  // Where the host port modules register with the effect; none outside the plug-in.
  virtual HostPortRegistry* GetHostPorts() { return nullptr; }

 protected:
  ~AudioMasterInterface() = default;
};
