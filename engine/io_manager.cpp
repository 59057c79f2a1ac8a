#include "engine/io_manager.h"

#include <algorithm>

#include "engine/audio_master.h"
#include "engine/sample_block.h"
#include "platform/os/clock.h"

namespace {
// This platform has no MIDI devices: every stream or port operation fails with this text.
constexpr const char* kNoMidiDevice = "No MIDI device is available on this system.";
}  // namespace

UIoManager::UIoManager(RvAudioMaster* master, int32_t latency_setting_ms, int32_t sample_rate)
    : EventProcessor(master), audio_master_(master), sample_rate_(sample_rate) {
  const int32_t samples = static_cast<int32_t>(static_cast<int64_t>(latency_setting_ms) * sample_rate / 1000 / 4);
  latency_ = std::max(kEngineBlockSize, samples / kEngineBlockSize * kEngineBlockSize);
}

UIoManager::~UIoManager() { ClearEvents(); }

void UIoManager::Start() {
  ClearEvents();
  start_ms_ = os::milliseconds();
  if (!RunsLive()) return;
  const int32_t quarter_second = sample_rate_ / 4;
  stream_span_ = std::max(latency_, quarter_second / latency_ * latency_);
  // No stream was ever opened, so restarting it fails; without its output the engine cannot run live.
  if (midi_out_registered_) {
    audio_master_->ReportMessage(kNoMidiDevice);
    audio_master_->RequestRestart();
  }
}

void UIoManager::Stop() {
  // No MIDI input or output port is ever open on this platform; only the stream buffers remain.
  stream_buffers_.clear();
  current_buffer_ = 0;
}

bool UIoManager::RegisterAudioIn(ug_base* module) {
  if (audio_in_ && audio_in_ != module) {
    audio_master_->ReportMessage("You can't use more than 1 Live Audio In Module, please delete one.");
    return false;
  }
  audio_in_ = module;
  live_mode_ = true;
  return true;
}

bool UIoManager::RegisterAudioOut(LiveAudioOutput* module, float latency) {
  if (latency > 0.0f) {
    if (latency > reference_latency_) {
      reference_out_ = module;
      reference_latency_ = latency;
    }
    return false;
  }
  if (audio_out_ && audio_out_ != module) {
    audio_master_->ReportMessage("You have more than 1 Live Audio Out Module, delete all but one.");
    audio_master_->RequestRestart();
    return true;
  }
  audio_out_ = module;
  live_mode_ = true;
  return false;
}

bool UIoManager::RegisterMidiIn(ug_base* module) {
  if (midi_in_ && midi_in_ != module) {
    audio_master_->ReportMessage("You can't use more than 1 Live MIDI In Module, please delete one.");
    return false;
  }
  midi_in_ = module;
  return true;
}

void UIoManager::RegisterMidiOut(ug_base* module) {
  live_mode_ = true;
  midi_out_registered_ = true;
  // Filled from the audio thread, so the buffers exist before the first block.
  while (static_cast<int32_t>(stream_buffers_.size()) < kStreamBuffers)
    stream_buffers_.push_back(std::make_unique<MidiStreamBuffer>());
}

// Render: appends to the current stream buffer; a full buffer takes no more.
void UIoManager::SendMidi(uint32_t sample_time, uint32_t message) {
  if (!midi_out_registered_ || stream_buffers_.empty() || sample_rate_ <= 0) return;
  MidiStreamBuffer& b = *stream_buffers_[current_buffer_];
  if (b.count >= MidiStreamBuffer::kRecords) return;
  const uint32_t ms =
      static_cast<uint32_t>(static_cast<uint64_t>(sample_time) * 1000 / static_cast<uint32_t>(sample_rate_));
  b.records[b.count++] = {ms - b.last_time_ms, 0, message & 0xffffff};
  b.last_time_ms = ms;
}
