#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modules/sound/clipper.h"
#include "modules/sound/peak_det.h"
#include "modules/sound/sample_hold.h"
#include "tests/sound/filter_rig.h"

namespace {

using C = ug_clipper;
using H = ug_sample_hold;
using F = ug_peak_det;

TEST(SignalUtilities, ListTheirPlugsInOrder) {
  C clipper;
  expect_plug_rows(clipper, {{"Signal In", DR_IN, DT_FSAMPLE, "0", "", IO_POLYPHONIC_INPUT, ""},
                             {"Hi Limit", DR_IN, DT_FSAMPLE, "5", "", IO_POLYPHONIC_INPUT,
                              "Clips any input signal above this voltage"},
                             {"Lo Limit", DR_IN, DT_FSAMPLE, "-2", "-100, 0, 0, -10", IO_POLYPHONIC_INPUT,
                              "Clips any input signal below this voltage"},
                             {"Signal Out", DR_OUT, DT_FSAMPLE, "", "", 0, ""}});
  H hold;
  expect_plug_rows(
      hold, {{"Audio", DR_IN, DT_FSAMPLE, "8", "", IO_NEVER_POLYPHONIC, ""},
             {"Hold", DR_IN, DT_FSAMPLE, "8", "", IO_POLYPHONIC_INPUT, "Freezes input signal on leading edge"},
             {"Output", DR_OUT, DT_FSAMPLE, "0", "", 0, ""}});
  F follower;
  expect_plug_rows(follower, {{"Signal in", DR_IN, DT_FSAMPLE, "0", "", IO_POLYPHONIC_INPUT, "Input signal"},
                              {"Attack", DR_IN, DT_FSAMPLE, "8", "", IO_POLYPHONIC_INPUT,
                               "Rate at which current_level rises to track input level"},
                              {"Decay", DR_IN, DT_FSAMPLE, "7", "", IO_POLYPHONIC_INPUT,
                               "Rate at which current_level falls to track input level"},
                              {"Signal Out", DR_OUT, DT_FSAMPLE, "0", "", 0, "current_level Signal"}});
}

struct clip_case {
  float in, hi, lo, out;  // volts
};

class Clipper : public testing::TestWithParam<clip_case> {};

// The same result from the per-sample routine and from the static one, which then sleeps.
TEST_P(Clipper, HoldsTheSignalBetweenTheLimits) {
  const clip_case& c = GetParam();
  for (bool streams : {false, true}) {
    SCOPED_TRACE(streams ? "streaming" : "static");
    FilterRig<C> rig({C::PN_SIGNAL_OUT});
    rig.set(C::PN_HI_LIMIT, c.hi * 0.1f);
    rig.set(C::PN_LO_LIMIT, c.lo * 0.1f);
    if (streams) rig.stream(C::PN_SIGNAL_IN, [v = c.in * 0.1f](uint32_t) { return v; });
    else rig.set(C::PN_SIGNAL_IN, c.in * 0.1f);
    rig.render(300);
    EXPECT_FLOAT_EQ(rig.output(C::PN_SIGNAL_OUT).back(), c.out * 0.1f);
    EXPECT_EQ(rig.running(), streams);
    EXPECT_EQ(rig.sink(C::PN_SIGNAL_OUT).last_state == ST_RUN, streams);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Clipper,
                         testing::Values(clip_case{7, 5, -2, 5}, clip_case{-3, 5, -2, -2}, clip_case{1, 5, -2, 1},
                                         clip_case{5, 5, -2, 5}, clip_case{3, 1, 2, 1},  // low limit above high
                                         clip_case{0.5f, 1, 2, 2}));

// A Hold high from the start takes nothing until it has been low once; each rising edge then
// takes the input at its own sample.
TEST(SampleHold, TakesTheInputAtRisingEdgesOnly) {
  FilterRig<H> rig({H::PN_OUTPUT});
  rig.stream(H::PN_AUDIO, [](uint32_t t) { return 0.001f * static_cast<float>(t); });
  rig.stream(H::PN_HOLD, [](uint32_t t) { return t < 100 || (t >= 200 && t < 300) || t >= 350 ? 0.8f : 0.0f; });
  rig.render(500);
  const std::vector<float>& out = rig.output(H::PN_OUTPUT);
  EXPECT_EQ(out[99], 0.0f);
  EXPECT_EQ(out[199], 0.0f);
  EXPECT_FLOAT_EQ(out[200], 0.2f);
  EXPECT_FLOAT_EQ(out[349], 0.2f);
  EXPECT_FLOAT_EQ(out[350], 0.35f);
  EXPECT_FLOAT_EQ(out.back(), 0.35f);
}

TEST(SampleHold, AStaticHighHoldOutputsZeroAndStaysStill) {
  FilterRig<H> rig({H::PN_OUTPUT});
  rig.stream(H::PN_AUDIO, [](uint32_t) { return 0.3f; });
  rig.render(300);
  EXPECT_EQ(rig.output(H::PN_OUTPUT).back(), 0.0f);
  EXPECT_EQ(rig.sink(H::PN_OUTPUT).last_state, ST_ONE_OFF);
  rig.set(H::PN_HOLD, 0.0f);
  rig.render(10);
  rig.set(H::PN_HOLD, 0.5f);
  rig.render(10);
  EXPECT_FLOAT_EQ(rig.output(H::PN_OUTPUT).back(), 0.3f);
}

// Attack 8 V: a time constant of 8 ms toward a steady input; decay 7 V: 7 ms back down.
TEST(PeakFollower, RisesAndFallsWithTheRatesTimeConstants) {
  FilterRig<F> rig({F::PN_SIGNAL_OUT});
  rig.stream(F::PN_SIGNAL_IN, [](uint32_t t) { return t < 4410 ? -0.5f : 0.0f; });
  rig.render(4410 + 309);
  const std::vector<float>& out = rig.output(F::PN_SIGNAL_OUT);
  EXPECT_NEAR(out[352], 0.5 * (1 - std::exp(-353.0 / 352.8)), 1e-4);  // one time constant
  EXPECT_NEAR(out[4409], 0.5f, 1e-4f);
  EXPECT_NEAR(out.back(), out[4409] * std::exp(-309.0 / 308.7), 1e-3);
  EXPECT_EQ(rig.sink(F::PN_SIGNAL_OUT).last_state, ST_RUN);
}

TEST(PeakFollower, StreamingRatesAreTakenPerSample) {
  FilterRig<F> rig({F::PN_SIGNAL_OUT});
  rig.stream(F::PN_ATTACK, [](uint32_t) { return 0.8f; });
  rig.stream(F::PN_SIGNAL_IN, [](uint32_t) { return 0.5f; });
  rig.render(353);
  EXPECT_NEAR(rig.output(F::PN_SIGNAL_OUT)[352], 0.5 * (1 - std::exp(-353.0 / 352.8)), 1e-4);
}

}  // namespace
