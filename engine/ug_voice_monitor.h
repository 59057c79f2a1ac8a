// "VoiceMonitor": put into a voice by its container's voice set-up, behind the voice's outputs
// that feed shared modules. It watches whether they still stream and, once the voice's note has
// been released and they have been static for a whole block, asks the voice's note source to
// suspend the voice so that it costs nothing until its next note. The voice owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/adder.h"

class Voice;

class ug_voice_monitor : public ug_module<ug_voice_monitor, ug_adder> {
 public:
  static constexpr std::string_view type_name = "VoiceMonitor";
  // A released voice is reported once its note-off lies more than this many samples back.
  static constexpr uint32_t kReleaseMargin = 30;

  ug_voice_monitor();
  // The copy watches the newest voice of its container, the one being made.
  std::unique_ptr<ug_base> clone() override;
  // Engine start: neither sums nor writes; counts its inputs 4 samples on.
  void open() override;
  // Render: a state change only records the input's state and recounts.
  void HandleEvent(ug_event* e) override;
  // Render.
  void process_block(int32_t count) override;
  // Render.
  void recount();

  void set_polyphonic() { ug_base::set_polyphonic(true); }
  void set_voice(Voice* v) { voice_ = v; }
  Voice* watched_voice() const { return voice_; }
  bool streaming() const { return streaming_ == ST_RUN; }

 private:
  int32_t streaming_ = ST_STOP;
  int32_t countdown_ = 0;
  Voice* voice_ = nullptr;
};
