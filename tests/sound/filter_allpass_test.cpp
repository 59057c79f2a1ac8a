#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "modules/sound/filter_allpass.h"
#include "tests/sound/filter_rig.h"
#include "tests/sound/response_probe.h"

namespace filter_allpass_test {

namespace {

using A = ug_filter_allpass;
constexpr double kRate = 44100.0;

TEST(AllPass, ListsItsPlugsInOrder) {
  A filter;
  expect_plug_rows(filter, {{"Signal", DR_IN, DT_FSAMPLE, "0", "", IO_NEVER_POLYPHONIC, ""},
                            {"Pitch", DR_IN, DT_FSAMPLE, "5", "", IO_POLYPHONIC_INPUT,
                             "Controls the Filter's 'Cutoff'. 1 Volt per Octave"},
                            {"Resonance", DR_IN, DT_FSAMPLE, "5", "", IO_POLYPHONIC_INPUT,
                             "Controls the rollover frequency band width"},
                            {"Output", DR_OUT, DT_FSAMPLE, "0", "", 0, ""},
                            {"Freq Scale", DR_PARAMETER, DT_ENUM, "0", "1 Volt/Octave, 1 Volt/kHz ", 0,
                             "Switches between 1 Volt per Octave or 1 Volt per kHz response."}});
}

// The section's transfer at a frequency for its coefficients.
std::complex<double> allpass_at(double hz, double c1, double c2) {
  const std::complex<double> z1 = std::polar(1.0, -2 * kProbePi * hz / kRate);
  return (c2 - c1 * z1 + z1 * z1) / (1.0 - c1 * z1 + c2 * z1 * z1);
}

struct response_case {
  float pitch;  // volts
  float resonance;
  double hz;
};

class AllPassResponse : public testing::TestWithParam<response_case> {};

// Unit gain everywhere and the phase of the section's transfer, whose poles lie at radius
// e^(-pi w Q) and angle 2 pi w for a centre of w cycles per sample (up to the tables' precision);
// the same with Pitch streaming.
TEST_P(AllPassResponse, KeepsTheLevelAndShiftsThePhase) {
  const response_case& c = GetParam();
  const double w = 440.0 * std::exp2(c.pitch - 5.0) / kRate;
  const double q = std::clamp(0.15 * c.resonance + 0.5, 0.5, 4.0);
  for (bool pitch_streams : {false, true}) {
    SCOPED_TRACE(pitch_streams ? "streaming pitch" : "static pitch");
    FilterRig<A> rig({A::PN_OUTPUT});
    rig.set(A::PN_PITCH, c.pitch * 0.1f);
    rig.set(A::PN_RESONANCE, c.resonance * 0.1f);
    if (pitch_streams) rig.stream(A::PN_PITCH, [p = c.pitch * 0.1f](uint32_t) { return p; });
    rig.stream(A::PN_SIGNAL, sine_wave(c.hz, kRate));
    rig.render(44100);
    const A& f = rig.filter();
    EXPECT_NEAR(f.c1, 2 * std::exp(-kProbePi * w * q) * std::cos(2 * kProbePi * w), 1e-4);
    EXPECT_NEAR(f.c2, std::exp(-2 * kProbePi * w * q), 1e-4);
    const std::complex<double> got = fitted_response(rig.output(A::PN_OUTPUT), c.hz, kRate, 4410);
    EXPECT_NEAR(std::abs(got), 1.0, 5e-3);
    EXPECT_NEAR(std::arg(got), std::arg(allpass_at(c.hz, f.c1, f.c2)), 5e-3);
  }
}

INSTANTIATE_TEST_SUITE_P(Centres, AllPassResponse,
                         testing::Values(response_case{5, 5, 440}, response_case{5, 5, 110},
                                         response_case{5, 5, 1760}, response_case{5, 0, 440},
                                         response_case{5, 10, 440}, response_case{3, 5, 110},
                                         response_case{-1, 5, 10}));

TEST(AllPass, CoefficientsAtTheEdges) {
  FilterRig<A> rig({A::PN_OUTPUT});
  rig.render(1);
  A& f = rig.filter();
  // Q is 0.5 at and below 0 V of resonance, and the centre is held at half the rate.
  f.compute_coefficients(2.0f, -0.3f);
  EXPECT_NEAR(f.c1, -2 * std::exp(-kProbePi * 0.25), 1e-3);
  EXPECT_NEAR(f.c2, std::exp(-kProbePi * 0.5), 1e-3);
  f.compute_coefficients(-0.5f, 1.0f);  // below 0 V the exponentials themselves: Q 2.0
  const double w = 440.0 * std::exp2(-10.0) / kRate;
  EXPECT_NEAR(f.c1, 2 * std::exp(-kProbePi * w * 2) * std::cos(2 * kProbePi * w), 1e-5);
  EXPECT_NEAR(f.c2, std::exp(-2 * kProbePi * w * 2), 1e-5);
}

// 1 volt per kHz at 0 V would put a double pole at z = 1, where a constant input grows without
// bound; the centre is held just above 0 instead.
TEST(AllPass, ZeroKilohertzStaysBounded) {
  FilterRig<A> rig({A::PN_OUTPUT});
  rig.set(A::PN_FREQ_SCALE, 1);
  rig.set(A::PN_PITCH, 0.0f);
  rig.stream(A::PN_SIGNAL, [](uint32_t) { return 0.5f; });
  rig.render(441000);
  const std::vector<float>& out = rig.output(A::PN_OUTPUT);
  EXPECT_TRUE(std::isfinite(rig.filter().w1));
  EXPECT_NEAR(out.back(), 0.5f, 1e-3f);
}

}  // namespace

}  // namespace filter_allpass_test
