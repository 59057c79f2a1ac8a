// The two-pole state-variable filter behind "SV Filter": low-pass, high-pass, band-pass and
// band-reject outputs of one input at once. Cutoff follows Pitch (1 volt per octave, 5 V = 440 Hz,
// or 1 volt per kHz), damping follows Resonance. Once a static input has settled it writes its
// outputs for a block and sleeps. Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/lookup_table.h"
#include "engine/ug_base.h"

class ug_filter_sv : public ug_module<ug_filter_sv> {
 public:
  enum : int32_t {  // plug numbers
    PN_SIGNAL = 0,
    PN_PITCH = 1,
    PN_RESONANCE = 2,
    PN_LOW_PASS = 3,
    PN_HI_PASS = 4,
    PN_BAND_PASS = 5,
    PN_BAND_REJECT = 6,
    PN_FREQ_SCALE = 7,
  };

  static constexpr const char* kCutoffTableName = "ug_filter_sv Cutoff";
  static constexpr const char* kResonanceLimitTableName = "ug_filter_sv Resonance Limit";

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Takes the shared tables (filling them on first use at this rate), then picks which outputs
  // to compute from those that are wired.
  void open() override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render, as are all the routines and operations below.
  void process_all_outputs(int32_t offset, int32_t count);
  void process_low_pass_modulated(int32_t offset, int32_t count);
  void process_low_pass(int32_t offset, int32_t count);
  void process_high_pass(int32_t offset, int32_t count);
  void process_settled(int32_t offset, int32_t count);

  // r clamped to 0 ... 0.9992 (a NaN counts as 0).
  static float clamp_resonance(float r);
  static float damping_from_resonance(float r) { return 2.0f - 2.0f * clamp_resonance(r); }
  // The largest stable frequency coefficient at the resonance.
  float frequency_limit(float r) const;
  // The coefficient of a pitch value (1.0 = 10 V) on the current Freq Scale, held below the
  // stored frequency limit; in 1 volt per octave a pitch above 10 V counts as 10 V.
  float cutoff_coefficient(float pitch) const;
  void set_output_states(uint32_t time, int32_t state);
  // Once a second while the input streams or until a static input has settled.
  void check_settled();

  // The stored Freq Scale, table, limit and rate, which turn a pitch into a coefficient as
  // cutoff_coefficient does.
  struct cutoff_reader {
    bool khz;
    const float* table;
    float limit;
    float rate;
    float operator()(float pitch) const;
    // out[k] = (*this)(pitch[k]) for k in [0, n).
    void fill(const float* pitch, float* out, int32_t n) const;
  };

  // The filter's memory and coefficients.
  float band = 0.0f;
  float low = 0.0f;
  float freq_limit = 0.0f;
  float f = 0.0f;
  float q = 0.0f;
  bool settled = true;

 private:
  cutoff_reader reader() const;

 public:
  // The first of a pair of samples that the end of a call cut from its second (see sv_run): the
  // sample time of the second, the states before and after the first, and the first's
  // coefficients f, keep and drive.
  struct cut_pair {
    bool waiting = false;
    uint32_t second_time = 0;
    float low_before = 0.0f, band_before = 0.0f;
    float low_after = 0.0f, band_after = 0.0f;
    float f = 0.0f, keep = 0.0f, drive = 0.0f;
  };

  // What one voice's copy gives and takes in a render of several voices side by side: pitch and
  // cutoff while the cutoff streams, f while it is static.
  struct voice_lane {
    const float* in;
    const float* pitch;
    float* out;
    cutoff_reader cutoff;
    float f, q, low, band;
    cut_pair cut;
  };

 private:
  // The states after a side-by-side render of the call (clock, count), for that call to take.
  struct side_by_side_result {
    bool ready = false;
    uint32_t clock = 0;
    int32_t count = 0;
    float low = 0.0f, band = 0.0f;
    cut_pair cut;
  };

  bool take_side_by_side_result(int32_t count);
  bool joins_side_by_side(uint32_t clock, uint32_t end, int32_t order, process_routine routine) const;
  void fill_side_by_side_lane(voice_lane& lane) const;
  // In the low-pass routines: process_low_pass's static cutoff or the modulated one's.
  bool render_side_by_side(int32_t offset, int32_t count, bool static_cutoff);

  cut_pair cut_pair_;
  side_by_side_result side_by_side_;

  const ULookup* cutoff_table_ = nullptr;
  const ULookup* resonance_limit_table_ = nullptr;
  int16_t freq_scale = 0;
  bool low_pass_only_ = false;
  bool high_pass_only_ = false;
  const float* cutoff_data_ = nullptr;
  float sample_rate_ = 0.0f;
  float* signal_ = nullptr;
  float* pitch_ = nullptr;
  float* resonance_ = nullptr;
  float* low_pass_ = nullptr;
  float* hi_pass_ = nullptr;
  float* band_pass_ = nullptr;
  float* band_reject_ = nullptr;
};
