/*
 * Runs a second-order recursive section whose numerator mirrors its denominator, so only phase
 * changes. Pitch and resonance become the coefficients c1 and c2, mostly through two shared tables
 * of exponentials and cosines. A streaming pitch selects the routine that recomputes them for each
 * sample; otherwise the values from the last plug change are used. The two delayed values w1 and
 * w2 carry the signal from one block to the next.
 */
#include "modules/sound/filter_allpass.h"

#include <cmath>

#include "modules/sound/filter_common.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Entry i of 514 belongs to the normalised frequency i / 512.
void fill_table_a(ULookup& table, float) {
  for (int32_t i = 0; i < table.GetSize(); ++i)
    table.SetValue(i, static_cast<float>(std::exp(-kTwoPi * i / 512.0)));
}

void fill_table_b(ULookup& table, float) {
  for (int32_t i = 0; i < table.GetSize(); ++i)
    table.SetValue(i, static_cast<float>(2.0 * std::cos(kTwoPi * i / 512.0)));
}

}  // namespace

void ug_filter_allpass::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_SIGNAL, "Signal").in().audio(&signal_).value("0").flags(IO_NEVER_POLYPHONIC));
  rows.push_back(plug_row(PN_PITCH, "Pitch")
                     .in()
                     .audio(&pitch_)
                     .value("5")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Controls the Filter's 'Cutoff'. 1 Volt per Octave"));
  rows.push_back(plug_row(PN_RESONANCE, "Resonance")
                     .in()
                     .audio(&resonance_)
                     .value("5")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Controls the rollover frequency band width"));
  rows.push_back(plug_row(PN_OUTPUT, "Output").out().audio(&output_).value("0"));
  rows.push_back(plug_row(PN_FREQ_SCALE, "Freq Scale")
                     .parameter()
                     .choice(&freq_scale)
                     .value("0")
                     .list("1 Volt/Octave, 1 Volt/kHz ")
                     .help("Switches between 1 Volt per Octave or 1 Volt per kHz response."));
}

void ug_filter_allpass::open() {
  sample_rate_ = get_sample_rate();
  // Both depend on the normalised frequency only: size -1.
  table_a_ = &shared_filter_table(*this, kTableAName, -1, sample_rate_, fill_table_a);
  table_b_ = &shared_filter_table(*this, kTableBName, -1, sample_rate_, fill_table_b);
  feed_unwired_audio_inputs();
  ug_base::open();
  w1 = w2 = 0.0f;
  // This routine computes its own coefficients, so it can run before a plug change has set c1 and
  // c2.
  set_process_routine(&ug_filter_allpass::process_modulated);
}

// Render.
void ug_filter_allpass::compute_coefficients(float pitch, float resonance) {
  // Resonance 0.5 gives q 1.25. The negated test also turns a NaN into 0.5.
  float q = 1.5f * resonance + 0.5f;
  if (!(q > 0.5f)) q = 0.5f;
  if (q > 4.0f) q = 4.0f;
  float fc;
  // Pitch 0.5 gives 440 Hz and 0.6 gives 880 Hz; on the linear scale 0.5 gives 5000 Hz.
  if (freq_scale == 0) fc = 440.0f * std::exp2(10.0f * pitch - 5.0f);
  else fc = pitch > 0.0f ? 10000.0f * pitch : 0.0f;
  float w = fc / sample_rate_;
  if (!(w < 0.5f)) w = 0.5f;  // also a NaN pitch
  if (w < kMinimumFrequency) w = kMinimumFrequency;
  // Evaluates the table formulas directly. On the octave scale these pitches lie below 13.75 Hz,
  // which at 44100 Hz is x under 0.16, between the first two table entries.
  if (pitch < 0.0f) {
    const float theta = static_cast<float>(kTwoPi) * w;
    c1 = 2.0f * std::exp(-3.1415927f * w * q) * std::cos(theta);
    c2 = std::exp(-theta * q);
    return;
  }
  const float x = 512.0f * w;
  // x reaches 256 and q reaches 4, so the product could be 1024; the cap keeps the lookup inside
  // the 514 entries.
  const float y = x * q < 512.0f ? x * q : 512.0f;
  // With pole radius r and angle theta, c1 is 2 r cos(theta) and c2 is r squared, hence the halved
  // index for r. For 440 Hz at 44100 Hz and q 1.25, c1 is about 1.919 and c2 about 0.925.
  c1 = table_b_->GetValueInterpolated(x) * table_a_->GetValueInterpolated(0.5f * y);
  c2 = table_a_->GetValueInterpolated(y);
}

// Render.
void ug_filter_allpass::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const int32_t plug = c->to->GetIndex();
  if (plug == PN_RESONANCE || plug == PN_PITCH || plug == PN_FREQ_SCALE)
    compute_coefficients(get_plug(PN_PITCH)->GetSample(), get_plug(PN_RESONANCE)->GetSample());
  // The recursion keeps ringing after the input settles, so the output is marked as running even
  // when Signal stops.
  if (plug == PN_SIGNAL) get_plug(PN_OUTPUT)->SetState(GetClock(), ST_RUN);
  if (get_plug(PN_PITCH)->state == ST_RUN) set_process_routine(&ug_filter_allpass::process_modulated);
  else set_process_routine(&ug_filter_allpass::process_fixed);
}

// Render.
template <bool Modulated>
void ug_filter_allpass::run(int32_t offset, int32_t count) {
  float s1 = w1;
  float s2 = w2;
  for (int32_t i = offset; i < offset + count; ++i) {
    if constexpr (Modulated) compute_coefficients(pitch_[i], resonance_[i]);
    // The feedback uses 1, -c1, c2 and the output c2, -c1, 1: the same numbers reversed, which
    // gives unit gain at every frequency while the coefficients hold still.
    const float w = signal_[i] + c1 * s1 - c2 * s2;
    output_[i] = c2 * w - c1 * s1 + s2;
    s2 = s1;
    s1 = w;
  }
  // A NaN or infinity left in the state would feed back into all later output.
  clear_if_not_finite(s1, s2);
  w1 = s1;
  w2 = s2;
}

void ug_filter_allpass::process_fixed(int32_t offset, int32_t count) { run<false>(offset, count); }
void ug_filter_allpass::process_modulated(int32_t offset, int32_t count) { run<true>(offset, count); }
