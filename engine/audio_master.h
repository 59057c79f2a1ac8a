// The engine: owns the sample clock, the event pool and the run list of active modules, renders
// every span the host asks for piece by piece, never across a block boundary of the engine clock,
// and turns the panel's notifications into timed events after each span. The application object
// owns it while the engine exists.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/audio_master_interface.h"
#include "engine/event_pool.h"
#include "engine/event_processor.h"
#include "engine/lookup_table.h"
#include "platform/vst2/vst2_abi.h"

class EngineOwner;
class Refreshable;
class UIoManager;
class ug_base;

class RvAudioMaster : public EventProcessor, public AudioMasterInterface {
 public:
  // app may be null (tests, benchmarks): then there is no I/O manager, host time or message queue.
  explicit RvAudioMaster(EngineOwner* app);
  ~RvAudioMaster() override;

  // Engine start: resets the clock, opens the root (every module joins the run
  // list) and starts the I/O manager. Returns 0.
  int Open(ug_base* root);
  // Opens and closes in one call, then hands the application to the GUI update list. Returns 0.
  int Run(ug_base* root);
  // Render: renders count samples. False when nothing was rendered because the GUI was still
  // delivering a notification directly before the first sample; the caller outputs silence.
  bool Process(int32_t count);
  // Render: ends the GUI's direct deliveries before a span touches any module; false while
  // one is still in progress. A caller that reaches modules before Process asks this first.
  bool BeginSpan();

  // GUI.
  void Post(ug_base* module, int32_t code, int32_t value) override;
  // Render.
  void RequestRestart() override;
  // Render: host time corrected to the current block; null when the host gives none.
  const VstTimeInfo* GetTimeInfo(int32_t flags);
  // Render: queued for the GUI thread; dropped when the queue is busy or full.
  void ReportMessage(std::string_view text) override;
  // Render.
  void RequestGuiUpdate(Refreshable* item) override;
  // Render.
  void HandleEvent(ug_event* e) override;
  void OnUiNotify(int32_t code, int32_t value) override {}

  uint32_t GetSampleClock() const override { return master_clock_.sample_clock; }
  uint32_t GetBlockStart() const override { return master_clock_.block_start; }
  const clock_words* GetClockWords() const override { return &master_clock_; }
  uint32_t GetPieceEnd() const override { return piece_end_; }
  int32_t GetBlockSize() const override;
  // The application's rate; an engine run without one (a test's) has the rate set here.
  float GetSampleRate() const override;
  void SetSampleRate(float rate) { own_sample_rate_ = rate; }
  EventPool& GetEventPool() override { return pool_; }
  HostPortRegistry* GetHostPorts() override { return host_ports_; }
  // The application's tables; an engine run without one keeps its own.
  LookupTableRegistry& GetLookupTables() override;
  // The application's; none for an engine run without one.
  UIoManager* GetIoManager() const override;
  // Engine start, through the application's module registry.
  bool LoadModuleFile(CDiskFile& file, const std::string& name, const std::string& file_type,
                      CDiskFile::OpenMode mode) override;
  std::unique_ptr<CFile> OpenModuleFile(const std::string& name, const std::string& file_type) override;
  std::string ModuleFilePath(const std::string& name, const std::string& file_type) override;
  // Set by the effect before the engine opens; null clears.
  void SetHostPorts(HostPortRegistry* ports) { host_ports_ = ports; }

  // Render, as are the three below.
  void InsertModule(ug_base* module);
  void RemoveModule(ug_base* module) override;
  void ActivateModule(ug_base* module) override;
  void WakeModule(ug_base* module) override;
  ug_base* GetRunListHead() const { return run_head_; }

  // Set by the VST effect when the host sets a parameter; applied after the span.
  void SetParametersChanged() {
    parameters_changed_.store(true);
    work_pending_.store(true);
  }
  void SetStopRequested() { stop_requested_.store(true); }
  bool IsStopRequested() const { return stop_requested_.load(); }
  bool IsRestartRequested() const { return restart_requested_.load(); }
  bool IsRunning() const { return running_.load(); }
  // True once Run has closed the engine: nothing renders it any more.
  bool HasFinished() const { return finished_.load(); }

  static constexpr int32_t kRingSlots = 8;
  static constexpr int32_t kPostWaits = 50;

 private:
  struct ring_slot {
    ug_base* module;
    int32_t code;
    int32_t value;
    uint32_t stamp_ms;
  };

  // Render: the panel's messages and the other work found during the span.
  void Drain();
  // Render.
  void PushOrDefer(Refreshable* item);

  EngineOwner* app_;
  float own_sample_rate_ = 0.0f;
  std::unique_ptr<LookupTableRegistry> own_tables_;
  HostPortRegistry* host_ports_ = nullptr;
  EventPool pool_;
  // The sample clock and the current block's start.
  clock_words master_clock_;
  uint32_t piece_end_ = 0;
  uint32_t span_start_ = 0;
  ug_base* run_head_ = nullptr;
  ug_base* current_ = nullptr;
  // The module inserted last, while it stays on the run list: engine start opens a voice's
  // modules in ascending order, and a module of the same order goes straight after it.
  ug_base* last_inserted_ = nullptr;

  // One writer (GUI), one reader (audio): a slot is filled before the write index publishes it.
  std::array<ring_slot, kRingSlots> ring_{};
  std::atomic<int32_t> read_index_{0};
  std::atomic<int32_t> write_index_{0};

  std::atomic<bool> work_pending_{false};
  std::atomic<bool> ring_not_empty_{false};
  std::atomic<bool> restart_requested_{false};
  std::atomic<bool> parameters_changed_{false};
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> finished_{false};

  // Before the first span the GUI may call a module directly; these two flags make sure it never
  // does so while a span renders (each side announces itself, then looks at the other).
  std::atomic<bool> span_began_{false};
  std::atomic<bool> gui_direct_call_{false};
  bool direct_calls_closed_ = false;  // render only

  // GUI updates that found the update list busy, retried after the next span.
  static constexpr int32_t kDeferredUpdates = 32;
  std::array<Refreshable*, kDeferredUpdates> deferred_{};
  int32_t deferred_count_ = 0;

  VstTimeInfo time_info_{};
};
