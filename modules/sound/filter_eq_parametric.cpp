/*
 * Filters Signal through one second-order section whose last two inputs and outputs stay in x1,
 * x2, y1 and y2 between calls. A plug change recomputes the coefficients where needed and selects
 * a routine: process_modulated computes them for every sample while Pitch streams, process_fixed
 * keeps those of the last change. A change of Signal on a settled filter restarts check_settled,
 * which runs each second until a static input has settled; process_settled then writes rest_value
 * until a block is done.
 */
#include "modules/sound/filter_eq_parametric.h"

#include <algorithm>
#include <cmath>

#include "modules/sound/filter_common.h"

// The rows follow the PN_ order and bind each plug to the member the code reads. By default 5 V on
// Pitch, read as 0.5, centres the band at 440 Hz.
void ug_filter_eq_parametric::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_SIGNAL, "Signal").in().audio(&signal_).value("0").flags(IO_POLYPHONIC_INPUT));
  rows.push_back(plug_row(PN_PITCH, "Pitch")
                     .in()
                     .audio(&pitch_)
                     .value("5")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Controls the Filter's 'Cutoff'. 1 Volt per Octave or 1 Volt / kHz switchable"));
  rows.push_back(plug_row(PN_RESONANCE, "Resonance")
                     .in()
                     .audio(&resonance_)
                     .value("5")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Emphasises the Cutoff frequency"));
  rows.push_back(plug_row(PN_OUTPUT, "Output").out().audio(&output_).value("0"));
  rows.push_back(
      plug_row(PN_MODE, "Mode").in().choice(&mode).value("0").list("4 Pole LP").help("Not used at present"));
  rows.push_back(plug_row(PN_BOOST_CUT, "Boost/Cut")
                     .in()
                     .audio(&boost_cut_)
                     .value("0")
                     .list("10,-10,10,-10")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("For Parametric Filters, +ve = boost, -ve = cut. NOT USED AT PRESENT"));
  rows.push_back(plug_row(PN_FREQ_SCALE, "Freq Scale")
                     .parameter()
                     .choice(&freq_scale)
                     .value("0")
                     .list("1 Volt/Octave, 1 Volt/kHz ")
                     .help("Switches between 1 Volt per Octave or 1 Volt per kHz response."));
}

void ug_filter_eq_parametric::open() {
  sample_rate_ = get_sample_rate();
  feed_unwired_audio_inputs();
  ug_base::open();
  // The modulated routine computes its own coefficients, so it can render before a plug change has
  // called compute_coefficients.
  set_process_routine(&ug_filter_eq_parametric::process_modulated);
  x1 = x2 = y1 = y2 = 0.0f;
  rest_value = 0.0f;
  check_settled();
}

// Render.
void ug_filter_eq_parametric::compute_coefficients(float pitch, float resonance, float boost) {
  const double bandwidth = 10.0 * resonance;
  const double fc = std::max<double>(cutoff_hz(pitch, freq_scale != 0, sample_rate_), kLowestCentreHz);
  // The peak gain is the square of this value, since gain multiplies alpha in the numerator and
  // divides it in the denominator. 1 V (0.1) gives 10^0.25 = 1.778, squared 3.162, or 10 dB; 0 V
  // gives 1, which makes b and a equal and passes the input.
  const double gain = std::pow(10.0, static_cast<double>(boost) * 100.0 * 0.025);
  const double omega = 6.283185307179586 * fc / sample_rate_;
  const double s = std::sin(omega);
  const double k = std::cos(omega);
  // The limits on fc keep omega between 0 and pi, so s is not 0. Near the top this needs double:
  // at 0.495 of the rate with resonance 1.0 the argument of sinh is about 343, and its result is
  // far beyond a float.
  const double alpha = s * std::sinh(0.34657359027997264 * bandwidth * omega / s);
  const double a0 = 1.0 + alpha / gain;
  b0 = static_cast<float>((1.0 + alpha * gain) / a0);
  b1 = static_cast<float>(-2.0 * k / a0);
  b2 = static_cast<float>((1.0 - alpha * gain) / a0);
  a1 = static_cast<float>(-2.0 * k / a0);
  a2 = static_cast<float>((1.0 - alpha / gain) / a0);
}

// Render.
void ug_filter_eq_parametric::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const int32_t plug = c->to->GetIndex();
  if (plug == PN_BOOST_CUT || plug == PN_RESONANCE || plug == PN_PITCH || plug == PN_FREQ_SCALE)
    compute_coefficients(get_plug(PN_PITCH)->GetSample(), get_plug(PN_RESONANCE)->GetSample(),
                         get_plug(PN_BOOST_CUT)->GetSample());
  if (plug == PN_SIGNAL) {
    get_plug(PN_OUTPUT)->SetState(GetClock(), ST_RUN);
    restart_settle_check(*this, sample_rate_);
  }
  if (get_plug(PN_PITCH)->state == ST_RUN) set_process_routine(&ug_filter_eq_parametric::process_modulated);
  else set_process_routine(&ug_filter_eq_parametric::process_fixed);
}

// Render. At rest the input history equals the static input and the output no longer moves.
// The band passes 0 Hz unchanged, but its rounded coefficients leave the output a little off the
// input for good: the output is taken near it, and the rest value is the input itself.
void ug_filter_eq_parametric::check_settled() {
  for (float* v : {&x1, &x2, &y1, &y2})
    if (!std::isfinite(*v)) *v = 0.0f;
  // settled starts true, so on a new module the call from open ends here; a change of Signal
  // schedules the first check.
  if (settled) return;
  const UPlug* signal = get_plug(PN_SIGNAL);
  if (signal->state != ST_RUN) {
    const float v = signal->GetSample();
    const float moving = std::fabs(x1 - v) + std::fabs(x2 - v) + std::fabs(y1 - y2);
    // An input of 0.5 with the output steady at 0.50003 passes both tests, and the filter rests at
    // 0.5.
    if (moving < 1.5e-6f && std::fabs(y1 - v) < 1e-4f) {
      rest_value = v;
      settled = true;
      reset_sleep_countdown();
      set_process_routine(&ug_filter_eq_parametric::process_settled);
      return;
    }
  }
  run_at(one_second_after(GetClock(), sample_rate_), &ug_filter_eq_parametric::check_settled);
}

// Render.
template <bool Modulated>
void ug_filter_eq_parametric::run(int32_t offset, int32_t count) {
  float in1 = x1, in2 = x2, out1 = y1, out2 = y2;
  for (int32_t i = offset; i < offset + count; ++i) {
    if constexpr (Modulated) compute_coefficients(pitch_[i], resonance_[i], boost_cut_[i]);
    const float x = signal_[i];
    const float y = b0 * x + b1 * in1 + b2 * in2 - a1 * out1 - a2 * out2;
    // The older value moves first, or it would be lost.
    in2 = in1;
    in1 = x;
    out2 = out1;
    out1 = y;
    output_[i] = y;
  }
  clear_if_not_finite(in1, in2, out1, out2);
  x1 = in1;
  x2 = in2;
  y1 = out1;
  y2 = out2;
}

void ug_filter_eq_parametric::process_fixed(int32_t offset, int32_t count) { run<false>(offset, count); }
void ug_filter_eq_parametric::process_modulated(int32_t offset, int32_t count) { run<true>(offset, count); }

// Render.
void ug_filter_eq_parametric::process_settled(int32_t offset, int32_t count) {
  std::fill(output_ + offset, output_ + offset + count, rest_value);
  // With 64 samples left to count, calls of 40 and 24 leave 24 and then 0, and only the second
  // stops the output.
  if (settled_block_written(*this, count)) get_plug(PN_OUTPUT)->SetState(GetClock(), ST_STOP);
}
