// The audio-rate oscillator behind "Oscillator" and "New Osc": Sine, Saw, Ramp, Triangle and Pulse
// read from band-limited wavetable sets with a 32-bit phase, and white and pink noise. Pitch is
// 1 volt per octave (5 V = 440 Hz) or 1 volt per kHz; hard sync with a short crossfade, phase
// modulation and pulse width. Its container owns it; its output streams from open on.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/lookup_table.h"
#include "engine/ug_base.h"
#include "modules/sound/wavetable.h"

// What the Oscillator and its earlier form share: their plugs and the members the rows bind, the
// pitch, table and sync state their routines keep, and an open that takes the shared tables and
// captures the start state. Each form chooses and runs its own routines.
class ug_oscillator_base : public ug_base {
 public:
  enum : int32_t {  // plug numbers
    PN_PITCH = 0,
    PN_PULSE_WIDTH = 1,
    PN_WAVEFORM = 2,
    PN_AUDIO_OUT = 3,
    PN_SYNC = 4,
    PN_PHASE_MOD = 5,
    PN_FREQ_SCALE = 6,
    PN_PM_DEPTH = 7,
    PN_SMOOTH_PEAKS = 8,
  };
  enum : int16_t { WF_SINE, WF_SAW, WF_RAMP, WF_TRIANGLE, WF_PULSE, WF_WHITE_NOISE, WF_PINK_NOISE };

  // The Oscillator's pitch table.
  static constexpr const char* kPitchTableName = "osc pitch lookup";

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Takes the shared pitch table and wavetable sets (the process's first oscillator fills them),
  // then starts the output streaming.
  void open() override;

  const ULookup_Integer* pitch_table() const { return pitch_table_; }
  // The sets the oscillator plays, from open on.
  const oscillator_wavetables& wavetables() const { return *sets_; }
  const Uwavetable* current_table() const { return current_table_; }

  // Any module that converts pitches as the oscillator does: with the shared pitch table (taken
  // at open: 514 increments of 8 V + i/512 V at the engine's sample rate, filled when the rate is
  // new to the process), 1 volt per octave (freq_scale 0) or 1 volt per kHz.
  static const ULookup_Integer* shared_pitch_table(ug_base& module, float sample_rate);
  static uint32_t pitch_increment(const ULookup_Integer& table, float pitch, int16_t freq_scale,
                                  float sample_rate);
  // A pitch table of its own name whose entry i is the increment of 10 x (0.8 + i/5120) - 5 V,
  // that sum rounded to single precision first when single_precision_sum.
  static const ULookup_Integer* shared_pitch_table(ug_base& module, float sample_rate, const char* name,
                                                   bool single_precision_sum);
  // At open: the process's wavetable sets, built by the first module that takes them.
  static const oscillator_wavetables* shared_wavetables(ug_base& module);

  uint32_t phase = 0;
  uint32_t increment = 0;

 protected:
  // The "Pulse Width" row's help, and the pitch table the form takes at open (see
  // shared_pitch_table).
  ug_oscillator_base(const char* pulse_width_help, const char* pitch_table_name, bool single_precision_sum)
      : pulse_width_help_(pulse_width_help),
        pitch_table_name_(pitch_table_name),
        single_precision_sum_(single_precision_sum) {}

  // At open and on the changes of the inputs they read.
  virtual void select_wavetable_set() = 0;
  virtual void choose_process_routine() = 0;
  bool is_noise() const { return waveform == WF_WHITE_NOISE || waveform == WF_PINK_NOISE; }
  // Render: the routine sync runs between its resets and inside its fades. Out of line: GCC at -O1
  // takes a call through the member pointer in those routines for a read of an uninitialised value.
  [[gnu::noinline]] void call_inner_routine(int32_t offset, int32_t count);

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
  // The weight of the sync crossfade's outgoing wave at its last sample so far.
  float sync_fade_weight_ = 0.0f;
  process_routine inner_routine_ = &ug_base::process_nothing;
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

 private:
  // Render, at the clock of open: the Phase Mod and Sync levels the first samples continue from.
  void capture_start_state();

  const char* pulse_width_help_;
  const char* pitch_table_name_;
  bool single_precision_sum_;
};

class ug_oscillator2 final : public ug_module<ug_oscillator2, ug_oscillator_base> {
 public:
  // Samples of the crossfade after a change of table, and after a sync reset.
  static constexpr int32_t kTableFadeLength = 20;
  static constexpr int32_t kSyncFadeLength = 4;

  ug_oscillator2()
      : ug_module("Width of rectangular pulse. -10 to 10 Volts = 0 to 100%", kPitchTableName, false) {}
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render: the phase increment of a pitch value (1.0 = 10 V) on the current Freq Scale.
  uint32_t pitch_to_increment(float pitch) const {
    return pitch_increment(*pitch_table_, pitch, freq_scale, sample_rate_);
  }

  // Render, as are all the routines below.
  void process_white_noise(int32_t offset, int32_t count);
  void process_pink_noise(int32_t offset, int32_t count);
  void process_sync(int32_t offset, int32_t count);
  void process_sync_fade(int32_t offset, int32_t count);
  void process_table_fade(int32_t offset, int32_t count);

  // Render: the helpers that the older oscillator shares.
  // The phase moves by the change of Phase Mod times the depth, in half cycles, modulo one cycle.
  static uint32_t phase_mod_shift(float last, float pm, float depth) {
    const float shift = (last - pm) * depth * 2147483648.0f;
    return std::fabs(shift) < 9.0e18f ? static_cast<uint32_t>(static_cast<int64_t>(shift)) : 0u;
  }
  // The phase distance of the pulse's two saw reads for a Pulse Width held inside +-limit, so
  // that the pulse never vanishes (a NaN takes -limit).
  static uint32_t pulse_offset_of(float width, float limit) {
    float w = width;
    if (!(w > -limit)) w = -limit;
    else if (!(w < limit)) w = limit;
    return static_cast<uint32_t>(static_cast<int64_t>((1.0f - w) * 2147483648.0f));
  }
  // The set a table waveform plays; none for the noises.
  static const wavetable_set* set_for_waveform(const oscillator_wavetables& sets, int16_t waveform,
                                               bool smooth_peaks);
  // Hard sync over a stretch: renders each run between changes of Sync's sign (a NaN counts as
  // above 0 V) with render(offset, count), and calls reset() at each rising edge. flag is true
  // while Sync was at or below 0 V at the last sample seen.
  template <class Render, class Reset>
  static void run_sync(const float* sync, bool& flag, int32_t offset, int32_t count, Render render, Reset reset) {
    const int32_t end = offset + count;
    int32_t i = offset;
    for (;;) {
      int32_t j = i;
      while (j < end && (sync[j] <= 0.0f) == flag) ++j;
      if (j > i) render(i, j - i);
      if (j >= end) return;
      flag = !flag;
      if (!flag) reset();
      i = j;
    }
  }
  // Where a rising Sync edge puts the phase: the point where the wave crosses zero upward.
  static uint32_t sync_reset_phase(int16_t waveform);
  // Mixes the n samples at out with the n samples aside: the weight of those aside starts at
  // weight - step and falls by step each sample; weight is left at the last sample's.
  static void mix_fade(float* out, int32_t n, const float* aside, float& weight, float step);
  // Noise drawn from a seed that every oscillator of a class shares.
  static void render_white_noise(std::atomic<uint32_t>& seed, float* out, int32_t count);
  static void render_pink_noise(std::atomic<uint32_t>& seed, float (&state)[6], float* out, int32_t count);

  // The ways the table routines read the wave.
  enum class wave_read { plain, negated, pulse_fixed, pulse_per_sample };

 private:
  // The sixteen table routines: one tight loop per way of reading the wave and per streaming
  // state of Pitch and Phase Mod.
  template <wave_read Read, bool PitchStreams, bool PhaseMod>
  void process_table(int32_t offset, int32_t count);
  template <wave_read Read>
  static process_routine table_routine_for(bool pitch_streams, bool phase_mod);

  // Render: may start a crossfade to the table that suits the increment.
  void select_table(uint32_t inc);
  void select_wavetable_set() override;
  void choose_process_routine() override;
  // The saw read at phase minus the saw read offset earlier.
  static float pulse_value(const float* table, uint32_t phase, uint32_t offset);

  uint32_t pulse_offset = 0;
  int32_t table_fade_left = 0;
  // The weight of the table crossfade's outgoing wave at its last sample so far.
  float table_fade_weight_ = 0.0f;
  process_routine table_routine_ = &ug_base::process_nothing;
  const float* table_data_ = nullptr;
};
