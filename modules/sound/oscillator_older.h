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

class ug_oscillator : public ug_module<ug_oscillator> {
 public:
  enum : int32_t {  // plug numbers, those of the Oscillator
    PN_PITCH = ug_oscillator2::PN_PITCH,
    PN_PULSE_WIDTH = ug_oscillator2::PN_PULSE_WIDTH,
    PN_WAVEFORM = ug_oscillator2::PN_WAVEFORM,
    PN_AUDIO_OUT = ug_oscillator2::PN_AUDIO_OUT,
    PN_SYNC = ug_oscillator2::PN_SYNC,
    PN_PHASE_MOD = ug_oscillator2::PN_PHASE_MOD,
    PN_FREQ_SCALE = ug_oscillator2::PN_FREQ_SCALE,
    PN_PM_DEPTH = ug_oscillator2::PN_PM_DEPTH,
    PN_SMOOTH_PEAKS = ug_oscillator2::PN_SMOOTH_PEAKS,
  };
  using wave_read = ug_oscillator2::wave_read;

  // A change of table fades the old one out over ten samples, weight 1.0, 0.9, ... 0.1.
  static constexpr float kTableFadeStep = 0.1f;
  static constexpr int32_t kSyncFadeLength = ug_oscillator2::kSyncFadeLength;
  static constexpr const char* kPitchTableName = "ug_oscillator freq inc";

  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;
  // The Oscillator's plugs, but for the comment of "Pulse Width".
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Takes its pitch table and the shared wavetable sets, then starts the output streaming.
  void open() override;

  // Render: the increment of a pitch value (1.0 = 10 V); when it leaves the keep band the table
  // that suits it becomes the target at once, even while a fade runs.
  uint32_t pitch_to_increment(float pitch);
  const ULookup_Integer* pitch_table() const { return pitch_table_; }
  const oscillator_wavetables& wavetables() const { return *sets_; }
  const Uwavetable* current_table() const { return current_table_; }
  const Uwavetable* target_table() const { return target_table_; }

  // Render, as are all the routines below.
  void process_white_noise(int32_t offset, int32_t count);
  void process_pink_noise(int32_t offset, int32_t count);
  void process_sync(int32_t offset, int32_t count);
  void process_sync_fade(int32_t offset, int32_t count);

  uint32_t phase = 0;
  uint32_t increment = 0;

 private:
  // One loop per way of reading the wave; the increment per sample (from a Pitch that streams)
  // or fixed, and with or without phase modulation.
  template <wave_read Read, bool IncrementPerSample, bool PhaseMod>
  void process_table(int32_t offset, int32_t count);
  template <wave_read Read>
  static float wave_at(const float* table, uint32_t phase, uint32_t pulse_offset);

  void select_wavetable_set();
  void choose_process_routine();
  void capture_start_state();
  bool is_noise() const {
    return waveform == ug_oscillator2::WF_WHITE_NOISE || waveform == ug_oscillator2::WF_PINK_NOISE;
  }

  uint32_t keep_max = 0;
  uint32_t keep_min = 0;
  const Uwavetable* current_table_ = nullptr;
  const ULookup_Integer* pitch_table_ = nullptr;
  int16_t waveform = 0;
  const Uwavetable* target_table_ = nullptr;
  const wavetable_set* wavetable_set_ = nullptr;
  float pink_state_[6] = {};
  bool smooth_peaks = false;
  uint32_t sync_jump = 0;
  int32_t sync_fade_left = 0;
  // The weight of the outgoing wave: of the table fade at its next sample, of the sync fade at
  // its last sample so far.
  float fade_weight_ = 0.0f;
  float sync_fade_weight_ = 0.0f;
  process_routine inner_routine_ = &ug_base::process_nothing;
  // Render: the routine sync runs between its resets. Out of line: GCC at -O1 takes the call
  // through the member pointer inside the sync lambda for a read of an uninitialised value.
  [[gnu::noinline]] void call_inner_routine(int32_t offset, int32_t count);
  bool sync_flag = false;
  float last_phase_mod = -999.0f;
  int16_t freq_scale = 0;
  float* pitch_ = nullptr;
  float* pulse_width_ = nullptr;
  float* sync_ = nullptr;
  float* phase_mod_ = nullptr;
  float* pm_depth_ = nullptr;
  float* out_ = nullptr;

  const oscillator_wavetables* sets_ = nullptr;
  float sample_rate_ = 0.0f;
};
