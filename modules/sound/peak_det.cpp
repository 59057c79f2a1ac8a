/*
 * Smooths the absolute value of the input: each sample moves the level part of the way towards it,
 * with one factor for rising and another for falling. While both rates are steady,
 * on_plug_state_change() computes the factors ahead; when either streams, coefficient() runs for
 * each sample. current_level carries the level from one stretch to the next and across a change of
 * routine.
 */
#include "modules/sound/peak_det.h"

#include <cmath>

#include "modules/sound/filter_common.h"

void ug_peak_det::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_SIGNAL_IN, "Signal in")
                     .in()
                     .audio(&signal_in_)
                     .value("0")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Input signal"));
  rows.push_back(plug_row(PN_ATTACK, "Attack")
                     .in()
                     .audio(&attack_)
                     .value("8")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Rate at which current_level rises to track input level"));
  rows.push_back(plug_row(PN_DECAY, "Decay")
                     .in()
                     .audio(&decay_)
                     .value("7")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Rate at which current_level falls to track input level"));
  rows.push_back(
      plug_row(PN_SIGNAL_OUT, "Signal Out").out().audio(&signal_out_).value("0").help("current_level Signal"));
}

void ug_peak_det::open() {
  // coefficient() divides by this, so it is stored before a rate is converted.
  sample_rate_ = get_sample_rate();
  feed_unwired_audio_inputs();
  ug_base::open();
  get_plug(PN_SIGNAL_OUT)->SetState(GetClock(), ST_RUN);
}

// Render. A NaN rate counts as the fastest.
float ug_peak_det::coefficient(float rate) const {
  // The result is exp(-1 / time constant in samples). At 44100 Hz, 8 V is 0.8 and gives 0.8 *
  // 44100 / 100 = 353 samples, or 8 ms: a factor of 0.9972. The floor keeps the divisor above
  // zero.
  const float d = rate > 0.001f ? rate : 0.001f;
  return std::exp(-100.0f / (d * sample_rate_));
}

// Render.
void ug_peak_det::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const int32_t plug = c->to->GetIndex();
  if (plug == PN_ATTACK) attack_coefficient = coefficient(c->to->GetSample());
  if (plug == PN_DECAY) decay_coefficient = coefficient(c->to->GetSample());
  if (get_plug(PN_ATTACK)->state == ST_RUN || get_plug(PN_DECAY)->state == ST_RUN) {
    set_process_routine(&ug_peak_det::process_modulated);
  } else {
    reset_sleep_countdown();
    set_process_routine(&ug_peak_det::process_fixed);
  }
}

// Render.
void ug_peak_det::process_fixed(int32_t offset, int32_t count) {
  const float* const in = signal_in_;
  float* const out = signal_out_;
  const float up = attack_coefficient;
  const float down = decay_coefficient;
  float l = current_level;
  for (int32_t i = offset; i < offset + count; ++i) {
    const float a = std::fabs(in[i]);
    // The factor is the share of the distance that remains: going from 0 towards 1 with 0.75 gives
    // 0.25, then 0.4375.
    l = flush_tiny(a + (l - a) * (a > l ? up : down));
    out[i] = l;
  }
  // The level feeds itself, so a NaN or an infinity would stay in it; this comes before the value
  // is stored for the next stretch.
  clear_if_not_finite(l);
  current_level = l;
}

// Render.
void ug_peak_det::process_modulated(int32_t offset, int32_t count) {
  const float* const in = signal_in_;
  float* const out = signal_out_;
  float l = current_level;
  for (int32_t i = offset; i < offset + count; ++i) {
    const float a = std::fabs(in[i]);
    // Only the factor in use is computed, since each costs an exponential.
    l = flush_tiny(a + (l - a) * (a > l ? coefficient(attack_[i]) : coefficient(decay_[i])));
    out[i] = l;
  }
  clear_if_not_finite(l);
  current_level = l;
}
