/*
 * Plays sine waves through the parametric equaliser on a FilterRig and compares the gain and phase
 * fitted to its output with the figures in band_case. Each case runs twice, with the pitch held
 * static and with the same pitch streamed, and both runs must show the same band. The remaining
 * tests cover the plug list, sleeping on a static input and waking on a stream, and centres at
 * zero, below it and far beyond half the rate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "modules/sound/filter_eq_parametric.h"
#include "tests/sound/filter_rig.h"
#include "tests/sound/response_probe.h"

namespace filter_eq_parametric_test {

namespace {

using Q = ug_filter_eq_parametric;
constexpr double kRate = 44100.0;

TEST(ParametricEq, ListsItsPlugsInOrder) {
  Q filter;
  // The rig wires its sources by position in this list, so a moved row would no longer match the
  // PN_ constants the tests use.
  expect_plug_rows(
      filter, {{"Signal", DR_IN, DT_FSAMPLE, "0", "", IO_POLYPHONIC_INPUT, ""},
               {"Pitch", DR_IN, DT_FSAMPLE, "5", "", IO_POLYPHONIC_INPUT,
                "Controls the Filter's 'Cutoff'. 1 Volt per Octave or 1 Volt / kHz switchable"},
               {"Resonance", DR_IN, DT_FSAMPLE, "5", "", IO_POLYPHONIC_INPUT, "Emphasises the Cutoff frequency"},
               {"Output", DR_OUT, DT_FSAMPLE, "0", "", 0, ""},
               {"Mode", DR_IN, DT_ENUM, "0", "4 Pole LP", 0, "Not used at present"},
               {"Boost/Cut", DR_IN, DT_FSAMPLE, "0", "10,-10,10,-10", IO_POLYPHONIC_INPUT,
                "For Parametric Filters, +ve = boost, -ve = cut. NOT USED AT PRESENT"},
               {"Freq Scale", DR_PARAMETER, DT_ENUM, "0", "1 Volt/Octave, 1 Volt/kHz ", 0,
                "Switches between 1 Volt per Octave or 1 Volt per kHz response."}});
}

struct band_case {
  float boost, resonance;  // volts
  double hz;               // a 440 Hz centre
  double gain_db;
};

class EqBand : public testing::TestWithParam<band_case> {};

// 10 dB per volt at the centre, in phase; half the decibels at the band's edges, a width of one
// octave per volt of Resonance apart.
TEST_P(EqBand, BoostsOrCutsAroundTheCentre) {
  const band_case& c = GetParam();
  for (bool pitch_streams : {false, true}) {
    SCOPED_TRACE(pitch_streams ? "streaming pitch" : "static pitch");
    FilterRig<Q> rig({Q::PN_OUTPUT});
    rig.set(Q::PN_BOOST_CUT, c.boost * 0.1f);
    rig.set(Q::PN_RESONANCE, c.resonance * 0.1f);
    // Pitch's default of 5 V is already 0.5, so this constant stream leaves the centre at 440 Hz
    // and changes only how the pitch arrives.
    if (pitch_streams) rig.stream(Q::PN_PITCH, [](uint32_t) { return 0.5f; });
    rig.stream(Q::PN_SIGNAL, sine_wave(c.hz, kRate));
    rig.render(44100);
    const std::complex<double> got = fitted_response(rig.output(Q::PN_OUTPUT), c.hz, kRate, 4410);
    EXPECT_NEAR(20 * std::log10(std::abs(got)), c.gain_db, 0.05);
    if (c.hz == 440) {
      EXPECT_NEAR(std::arg(got), 0.0, 1e-3);
    }
  }
}

// With 1 V of Resonance the band is one octave wide, so its edges lie half an octave out, at 440 *
// sqrt(2) and 440 / sqrt(2), where 10 dB falls to 5. With 2 V the upper edge is a whole octave up,
// at 880 Hz. At 5000 Hz the narrow band adds almost nothing.
INSTANTIATE_TEST_SUITE_P(Bands, EqBand,
                         testing::Values(band_case{0, 5, 440, 0}, band_case{0, 1, 1000, 0},
                                         band_case{1, 5, 440, 10}, band_case{-1, 5, 440, -10},
                                         band_case{1, 1, 440 * std::sqrt(2.0), 5},
                                         band_case{1, 1, 440 / std::sqrt(2.0), 5}, band_case{-1, 2, 440 * 2, -5},
                                         band_case{1, 1, 5000, 0.06}));

// A static input: the output settles on it and the band sleeps, its output stopped.
TEST(ParametricEq, SettlesOnAStaticInputAndSleeps) {
  FilterRig<Q> rig({Q::PN_OUTPUT});
  rig.set(Q::PN_BOOST_CUT, 0.1f);
  rig.set(Q::PN_SIGNAL, 0.3f);
  rig.render(3 * 44100);
  EXPECT_FALSE(rig.running());
  // A constant lies far below the band, so 10 dB of boost at 440 Hz leaves 0.3 as it was.
  EXPECT_FLOAT_EQ(rig.output(Q::PN_OUTPUT).back(), 0.3f);
  EXPECT_EQ(rig.sink(Q::PN_OUTPUT).last_state, ST_STOP);
  rig.stream(Q::PN_SIGNAL, sine_wave(440, kRate));
  rig.render(44100);
  EXPECT_TRUE(rig.running());
  EXPECT_EQ(rig.sink(Q::PN_OUTPUT).last_state, ST_RUN);
}

// The centre at or past half the rate, or at 0 Hz in 1 volt per kHz, stays finite.
TEST(ParametricEq, CentresOutsideTheBandStayFinite) {
  // 2.0 in volts per octave asks for 440 * 2^15 Hz, about 14.4 MHz; 0.0 and -0.3 in volts per kHz
  // ask for 0 Hz and -3 kHz.
  for (float pitch : {2.0f, 0.0f, -0.3f}) {
    SCOPED_TRACE(pitch);
    FilterRig<Q> rig({Q::PN_OUTPUT});
    rig.set(Q::PN_FREQ_SCALE, pitch == 2.0f ? 0 : 1);
    rig.set(Q::PN_PITCH, pitch);
    rig.set(Q::PN_BOOST_CUT, 0.1f);
    rig.stream(Q::PN_SIGNAL, sine_wave(440, kRate));
    rig.render(20000);
    const std::vector<float>& out = rig.output(Q::PN_OUTPUT);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::isfinite(v); }));
  }
}

}  // namespace

}  // namespace filter_eq_parametric_test
