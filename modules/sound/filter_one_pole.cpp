/*
 * Moves one state, y, toward the input at a rate set by the pole a; the low-pass writes that state
 * and the high-pass the input less it. Plug changes select one of four routines, by low_pass_ and
 * by whether Pitch streams, and all four are instances of run. A change of Signal on a settled
 * filter restarts check_settled, which repeats each second until a static input and the state
 * meet. process_settled then fills out a block before the filter sleeps.
 */
#include "modules/sound/filter_one_pole.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "modules/sound/filter_common.h"

namespace {

// Entry i is the pole of the pitch i / 512 (10 i / 512 volts), the cutoff held at 0.495 of the
// rate; entries 512 and 513 keep the interpolation at 10 V inside the table.
void fill_coefficients(ULookup& table, float sample_rate) {
  const double sr = sample_rate;
  for (int32_t i = 0; i < table.GetSize(); ++i) {
    // Entry 256 is 5 V: 440 Hz, a pole of about 0.9392 at a rate of 44100. Entry 512 is 14080 Hz,
    // which a rate of 22050 holds at 10914.75 Hz.
    const double hz = std::min(440.0 * std::exp2(i * 0.01953125 - 5.0), 0.495 * sr);
    table.SetValue(i,
                   static_cast<float>(std::exp(-2.0 * static_cast<double>(std::numbers::pi_v<float>) * hz / sr)));
  }
}

}  // namespace

void ug_filter_1pole::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_SIGNAL, "Signal").in().audio(&signal_).value("0").flags(IO_POLYPHONIC_INPUT));
  rows.push_back(plug_row(PN_PITCH, "Pitch")
                     .in()
                     .audio(&pitch_)
                     .value("5")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Controls the Filter's 'Cutoff'. 1 Volt per Octave or 1 Volt / kHz switchable"));
  rows.push_back(plug_row(PN_OUTPUT, "Output").out().audio(&output_).value("0"));
  rows.push_back(plug_row(PN_FREQ_SCALE, "Freq Scale")
                     .parameter()
                     .choice(&freq_scale)
                     .value("0")
                     .list("1 Volt/Octave, 1 Volt/kHz ")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Switches between 1 Volt per Octave or 1 Volt per kHz response."));
}

void ug_filter_1pole::open() {
  sample_rate_ = get_sample_rate();
  // set_cutoff reads through this pointer, so the table is taken before any routine can run.
  coefficient_table_ = &shared_filter_table(*this, kCoefficientTableName, table_size_for_rate(sample_rate_),
                                            sample_rate_, fill_coefficients);
  feed_unwired_audio_inputs();
  ug_base::open();
  // The modulated routines set the pole for every sample, so they can render before a Pitch change
  // has set it.
  if (low_pass_) set_process_routine(&ug_filter_1pole::process_modulated_low_pass);
  else set_process_routine(&ug_filter_1pole::process_modulated_high_pass);
  y = 0.0f;
  check_settled();
}

// Render.
void ug_filter_1pole::set_cutoff(float pitch) {
  // A pitch of 0.25 (2.5 V) reads entry 128, about 77.8 Hz, and pitches above 10 V stay at entry
  // 512. Negative pitches, the kHz scale and a NaN, which fails the comparison, take the
  // exponential below.
  if (freq_scale == 0 && pitch >= 0.0f) {
    a = coefficient_table_->GetValueInterpolated(pitch < 1.0f ? 512.0f * pitch : 512.0f);
    return;
  }
  a = std::exp(-2.0f * std::numbers::pi_v<float> * cutoff_hz(pitch, freq_scale != 0, sample_rate_) / sample_rate_);
}

// Render.
void ug_filter_1pole::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const int32_t plug = c->to->GetIndex();
  // When Pitch stops streaming, this sets the pole that the fixed routine then keeps.
  if (plug == PN_PITCH || plug == PN_FREQ_SCALE) set_cutoff(get_plug(PN_PITCH)->GetSample());
  if (plug == PN_SIGNAL) {
    get_plug(PN_OUTPUT)->SetState(GetClock(), ST_RUN);
    restart_settle_check(*this, sample_rate_);
  }
  const bool modulated = get_plug(PN_PITCH)->state == ST_RUN;
  if (low_pass_) {
    if (modulated) set_process_routine(&ug_filter_1pole::process_modulated_low_pass);
    else set_process_routine(&ug_filter_1pole::process_fixed_low_pass);
  } else {
    if (modulated) set_process_routine(&ug_filter_1pole::process_modulated_high_pass);
    else set_process_routine(&ug_filter_1pole::process_fixed_high_pass);
  }
}

// Render.
void ug_filter_1pole::check_settled() {
  if (!std::isfinite(y)) y = 0.0f;
  if (settled) return;
  const UPlug* signal = get_plug(PN_SIGNAL);
  if (signal->state != ST_RUN) {
    const float v = signal->GetSample();
    if (std::fabs(v - y) < 1.5e-6f) {
      // The state takes the exact input, a step under 1.5e-6, so that the low-pass rests on the
      // input and the high-pass on 0.
      y = v;
      settled = true;
      reset_sleep_countdown();
      set_process_routine(&ug_filter_1pole::process_settled);
      return;
    }
  }
  run_at(one_second_after(GetClock(), sample_rate_), &ug_filter_1pole::check_settled);
}

// Render.
template <bool LowPass, bool Modulated>
void ug_filter_1pole::run(int32_t offset, int32_t count) {
  float state = y;
  for (int32_t i = offset; i < offset + count; ++i) {
    if constexpr (Modulated) set_cutoff(pitch_[i]);
    const float x = signal_[i];
    // This is a * state + (1 - a) * x with one multiplication, and a state equal to the input
    // stays put. With a = 0.9, a step from 0 to 1 gives 0.1, then 0.19; the high-pass, taken from
    // the new state, gives 0.9, then 0.81.
    state = flush_tiny(x + a * (state - x));
    if constexpr (LowPass) output_[i] = state;
    else output_[i] = x - state;
  }
  clear_if_not_finite(state);
  y = state;
}

void ug_filter_1pole::process_fixed_low_pass(int32_t offset, int32_t count) { run<true, false>(offset, count); }
void ug_filter_1pole::process_fixed_high_pass(int32_t offset, int32_t count) { run<false, false>(offset, count); }
void ug_filter_1pole::process_modulated_low_pass(int32_t offset, int32_t count) { run<true, true>(offset, count); }
void ug_filter_1pole::process_modulated_high_pass(int32_t offset, int32_t count) {
  run<false, true>(offset, count);
}

// Render: the settled output for one block, then the filter sleeps.
void ug_filter_1pole::process_settled(int32_t offset, int32_t count) {
  std::fill(output_ + offset, output_ + offset + count, low_pass_ ? y : 0.0f);
  if (settled_block_written(*this, count)) get_plug(PN_OUTPUT)->SetState(GetClock(), ST_STOP);
}
