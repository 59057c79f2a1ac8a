#include "modules/sound/filter_ladder.h"

#include <cmath>

#include "modules/sound/filter_common.h"

namespace {

struct stage_coefficients {
  double k;
  double scale;
};

// The stage feedback k and the resonance scale of a cutoff given as a fraction f of half the rate.
stage_coefficients coefficients_of(double f) {
  const double k = 3.6 * f - 1.6 * f * f - 1.0;
  const double p = (k + 1.0) / 2.0;
  return {k, std::exp((1.0 - p) * 1.386249)};
}

// Entry i belongs to the pitch i / 512 (10 i / 512 volts), held at half the rate; entries 512 and
// 513 keep the interpolation at 10 V inside the table.
stage_coefficients table_row(int32_t i, float sample_rate) {
  const float hz = std::min(static_cast<float>(440.0 * std::exp2(i * 0.01953125 - 5.0)), 0.5f * sample_rate);
  return coefficients_of(2.0 * hz / sample_rate);
}

void fill_scale(ULookup& table, float sample_rate) {
  for (int32_t i = 0; i < table.GetSize(); ++i)
    table.SetValue(i, static_cast<float>(table_row(i, sample_rate).scale));
}

void fill_kp(ULookup& table, float sample_rate) {
  for (int32_t i = 0; i < table.GetSize(); ++i) table.SetValue(i, static_cast<float>(table_row(i, sample_rate).k));
}

// One sample through the four stages; returns the output.
inline float ladder_step(ug_filter_biquad::ladder_state& s, float in, float r, float p, float k) {
  const float x = in - r * s.y4;
  s.y1 = p * (x + s.previous_x) - k * s.y1;
  s.y2 = p * (s.y1 + s.previous_y1) - k * s.y2;
  s.previous_y1 = s.y1;
  s.y3 = p * (s.y2 + s.previous_y2) - k * s.y3;
  s.previous_y2 = s.y2;
  float y4 = p * (s.y3 + s.previous_y3) - k * s.y4;
  s.previous_y3 = s.y3;
  y4 -= y4 * y4 * y4 * (1.0f / 6.0f);
  s.previous_x = x;
  s.y4 = flush_tiny(y4);
  return s.y4;
}

// Render: the end of a stretch, as the other filters do.
inline void clear_ladder_if_not_finite(ug_filter_biquad::ladder_state& s) {
  clear_if_not_finite(s.previous_x, s.y1, s.previous_y1, s.y2, s.previous_y2, s.y3, s.previous_y3, s.y4);
}

}  // namespace

void ug_filter_biquad::list_interface(std::vector<InterfaceObject>& rows) {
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
  rows.push_back(plug_row(PN_MODE, "Mode")
                     .in()
                     .choice(&mode)
                     .value("0")
                     .list("4 Pole LP")
                     .flags(IO_CONTROL_STANDARD)
                     .help("Not used at present"));
  rows.push_back(plug_row(PN_BOOST_CUT, "Boost/Cut")
                     .in()
                     .audio(&boost_cut_)
                     .value("0")
                     .list("10,-10,10,-10")
                     .flags(IO_CONTROL_STANDARD | IO_POLYPHONIC_INPUT)
                     .help("For Parametric Filters, +ve = boost, -ve = cut. NOT USED AT PRESENT"));
  rows.push_back(plug_row(PN_FREQ_SCALE, "Freq Scale")
                     .parameter()
                     .choice(&freq_scale)
                     .value("0")
                     .list("1 Volt/Octave, 1 Volt/kHz ")
                     .help("Switches between 1 Volt per Octave or 1 Volt per kHz response."));
}

void ug_filter_biquad::open() {
  sample_rate_ = get_sample_rate();
  const int32_t size = table_size_for_rate(sample_rate_);
  scale_table_ = &shared_filter_table(*this, kScaleTableName, size, sample_rate_, fill_scale);
  kp_table_ = &shared_filter_table(*this, kKpTableName, size, sample_rate_, fill_kp);
  feed_unwired_audio_inputs();
  ug_base::open();
  set_process_routine(&ug_filter_biquad::process_modulated);
  ladder = ladder_state{};
  check_settled();
}

// Render.
void ug_filter_biquad::compute_coefficients(float pitch, float resonance) {
  if (freq_scale == 0 && pitch >= 0.0f) {
    const float x = pitch < 1.0f ? 512.0f * pitch : 512.0f;
    k = kp_table_->GetValueInterpolated(x);
    resonance_scale = scale_table_->GetValueInterpolated(x);
  } else {
    const float hz = cutoff_hz(pitch, freq_scale != 0, sample_rate_);
    const stage_coefficients c = coefficients_of(2.0 * hz / sample_rate_);
    k = static_cast<float>(c.k);
    resonance_scale = static_cast<float>(c.scale);
  }
  p = (k + 1.0f) / 2.0f;
  r = resonance * resonance_scale;
}

// Render.
void ug_filter_biquad::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const int32_t plug = c->to->GetIndex();
  if (plug == PN_RESONANCE || plug == PN_PITCH || plug == PN_FREQ_SCALE)
    compute_coefficients(get_plug(PN_PITCH)->GetSample(), get_plug(PN_RESONANCE)->GetSample());
  if (plug == PN_SIGNAL) {
    get_plug(PN_OUTPUT)->SetState(GetClock(), ST_RUN);
    restart_settle_check(*this, sample_rate_);
  }
  // A streaming Resonance with a static Pitch is taken at its state changes only.
  if (get_plug(PN_PITCH)->state == ST_RUN) set_process_routine(&ug_filter_biquad::process_modulated);
  else set_process_routine(&ug_filter_biquad::process_fixed);
}

// Render.
void ug_filter_biquad::check_settled() {
  if (!std::isfinite(ladder.y4)) ladder = ladder_state{};
  if (settled) return;
  const ladder_state& s = ladder;
  if (get_plug(PN_SIGNAL)->state != ST_RUN && std::fabs(s.y2 - s.y1) + std::fabs(s.y3 - s.y2) < 1.5e-6f) {
    // The output holds the value the ladder settled at: with feedback that is below the input,
    // and jumping to the input would be a step nothing asked for.
    settled = true;
    reset_sleep_countdown();
    set_process_routine(&ug_filter_biquad::process_settled);
    return;
  }
  run_at(one_second_after(GetClock(), sample_rate_), &ug_filter_biquad::check_settled);
}

// Render.
void ug_filter_biquad::process_fixed(int32_t offset, int32_t count) {
  ladder_state s = ladder;
  for (int32_t i = offset; i < offset + count; ++i) output_[i] = ladder_step(s, signal_[i], r, p, k);
  clear_ladder_if_not_finite(s);
  ladder = s;
}

// Render: the coefficients follow Pitch and Resonance sample by sample.
void ug_filter_biquad::process_modulated(int32_t offset, int32_t count) {
  ladder_state s = ladder;
  for (int32_t i = offset; i < offset + count; ++i) {
    compute_coefficients(pitch_[i], resonance_[i]);
    output_[i] = ladder_step(s, signal_[i], r, p, k);
  }
  clear_ladder_if_not_finite(s);
  ladder = s;
}

// Render: the settled output for one block, then the filter sleeps.
void ug_filter_biquad::process_settled(int32_t offset, int32_t count) {
  for (int32_t i = offset; i < offset + count; ++i) output_[i] = ladder.y4;
  if (settled_block_written(*this, count)) get_plug(PN_OUTPUT)->SetState(GetClock(), ST_STOP);
}
