// The engine's timing object for live devices. In the plug-in the host drives the engine and this
// platform opens no live audio or MIDI device, so it fixes the latency, accepts or refuses the live
// modules that register, and gives the time base of panel messages in live mode. The application
// owns it beside the audio master.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/event_processor.h"

class RvAudioMaster;
class ug_base;

// What the manager and the master need of a live audio output module: its gain, and a short fade
// before the engine restarts.
class LiveAudioOutput {
 public:
  virtual float GetOutputGain() const = 0;
  // Render: fades out over ms and calls RvAudioMaster::RequestRestart once silent.
  virtual void FadeOut(float ms) = 0;

 protected:
  ~LiveAudioOutput() = default;
};

// One 12-byte record of a MIDI output stream.
struct midi_stream_record {
  uint32_t delta_ms;   // since the buffer's previous record
  uint32_t stream_id;  // always 0
  uint32_t event;      // short message in the low 24 bits, or kPadding
  static constexpr uint32_t kPadding = 2;
};
static_assert(sizeof(midi_stream_record) == 12);

struct MidiStreamBuffer {
  static constexpr int32_t kRecords = 600;
  std::array<midi_stream_record, kRecords> records{};
  int32_t count = 0;
  uint32_t last_time_ms = 0;
};

class UIoManager : public EventProcessor {
 public:
  // latency_setting_ms: the application's output latency setting.
  UIoManager(RvAudioMaster* master, int32_t latency_setting_ms, int32_t sample_rate);
  ~UIoManager() override;

  void Start();
  void Stop();

  // The four below run where the modules open (engine start). Refusals are reported as texts.
  bool RegisterAudioIn(ug_base* module);
  // True when the module was refused and an engine restart requested.
  bool RegisterAudioOut(LiveAudioOutput* module, float latency);
  bool RegisterMidiIn(ug_base* module);
  void RegisterMidiOut(ug_base* module);

  // Render.
  void SendMidi(uint32_t sample_time, uint32_t message);
  // Render.
  void ProcessAudioIo(float* result, float level) { *result = level > 0.0f ? 1.0f : 0.0f; }

  // The host drives the engine: no live device timing of its own.
  void SetHostMode(bool on) { host_mode_ = on; }
  bool IsHostMode() const { return host_mode_; }
  bool IsLiveMode() const { return live_mode_; }
  // Whether panel time stamps are related to the sample clock (live mode, not host-driven).
  bool RunsLive() const { return live_mode_ && !host_mode_; }
  uint32_t GetStartMs() const { return start_ms_; }
  int32_t GetLatencyMs() const { return 0; }
  int32_t GetLatency() const { return latency_; }
  LiveAudioOutput* GetLiveAudioOutput() const { return audio_out_; }
  const MidiStreamBuffer* GetStreamBuffer(int32_t i) const {
    return i < static_cast<int32_t>(stream_buffers_.size()) ? stream_buffers_[i].get() : nullptr;
  }

  static constexpr int32_t kStreamBuffers = 10;

 private:
  RvAudioMaster* audio_master_;
  int32_t sample_rate_;
  int32_t latency_;
  int32_t stream_span_ = 0;
  bool host_mode_ = false;
  bool live_mode_ = false;
  bool midi_out_registered_ = false;
  ug_base* audio_in_ = nullptr;
  LiveAudioOutput* audio_out_ = nullptr;
  ug_base* midi_in_ = nullptr;
  LiveAudioOutput* reference_out_ = nullptr;
  float reference_latency_ = -1.0f;
  uint32_t start_ms_ = 0;
  std::vector<std::unique_ptr<MidiStreamBuffer>> stream_buffers_;
  int32_t current_buffer_ = 0;
};
