// The earlier form of the Oscillator, behind "SAMPLE Adder": the same plugs, waves, pitch scales,
// sync and noise, with a ten-sample fade between tables made inside every table routine, a pulse
// width taken once per stretch, and no phase modulation on the pulse. Its container owns it; its
// output streams from open on.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/lookup_table.h"
#include "engine/ug_base.h"
#include "modules/sound/oscillator.h"
#include "modules/sound/wavetable.h"

class ug_oscillator final : public ug_module<ug_oscillator, ug_oscillator_base> {
 public:
  using wave_read = ug_oscillator2::wave_read;

  // A change of table fades the old one out over ten samples, weight 1.0, 0.9, ... 0.1.
  static constexpr float kTableFadeStep = 0.1f;
  static constexpr int32_t kSyncFadeLength = ug_oscillator2::kSyncFadeLength;
  static constexpr const char* kPitchTableName = "ug_oscillator freq inc";

  // The Oscillator's plugs, but for the comment of "Pulse Width"; its own pitch table.
  ug_oscillator() : ug_module("Width of rectangular pulse. 0 to 10 Volts = 0 to 100%", kPitchTableName, true) {}
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render: the increment of a pitch value (1.0 = 10 V); when it leaves the keep band the table
  // that suits it becomes the target at once, even while a fade runs.
  uint32_t pitch_to_increment(float pitch);

  // Render, as are all the routines below.
  void process_white_noise(int32_t offset, int32_t count);
  void process_pink_noise(int32_t offset, int32_t count);
  void process_sync(int32_t offset, int32_t count);
  void process_sync_fade(int32_t offset, int32_t count);

 private:
  // One loop per way of reading the wave; the increment per sample (from a Pitch that streams)
  // or fixed, and with or without phase modulation.
  template <wave_read Read, bool IncrementPerSample, bool PhaseMod>
  void process_table(int32_t offset, int32_t count);
  template <wave_read Read>
  static float wave_at(const float* table, uint32_t phase, uint32_t pulse_offset);

  void select_wavetable_set() override;
  void choose_process_routine() override;

  // The weight of the table fade's outgoing wave at its next sample.
  float fade_weight_ = 0.0f;
};
