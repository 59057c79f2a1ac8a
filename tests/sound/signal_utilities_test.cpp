/*
 * Feeds five small signal modules (clipper, rectifier, quantiser, sample and hold, peak follower)
 * through FilterRig and checks their output. An input is either set to a fixed value or streamed
 * from a function of the sample number, and tests that cover both expect the same values from
 * each. They also look at the state last sent to the sink and at whether the module still runs,
 * since a module with settled inputs should go to sleep. Signals are a tenth of the voltage, so
 * case tables given in volts are multiplied by 0.1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modules/sound/clipper.h"
#include "modules/sound/peak_det.h"
#include "modules/sound/quantiser.h"
#include "modules/sound/rectifier.h"
#include "modules/sound/sample_hold.h"
#include "tests/sound/filter_rig.h"

namespace signal_utilities_test {

namespace {

using C = ug_clipper;
using H = ug_sample_hold;
using F = ug_peak_det;
using R = ug_rectifier;
using Q = ug_quantiser;

TEST(SignalUtilities, ListTheirPlugsInOrder) {
  C clipper;
  expect_plug_rows(clipper, {{"Signal In", DR_IN, DT_FSAMPLE, "0", "", IO_POLYPHONIC_INPUT, ""},
                             {"Hi Limit", DR_IN, DT_FSAMPLE, "5", "", IO_POLYPHONIC_INPUT,
                              "Clips any input signal above this voltage"},
                             {"Lo Limit", DR_IN, DT_FSAMPLE, "-2", "-100, 0, 0, -10", IO_POLYPHONIC_INPUT,
                              "Clips any input signal below this voltage"},
                             {"Signal Out", DR_OUT, DT_FSAMPLE, "", "", 0, ""}});
  // Hold defaults to 8 V, so a Hold input that is left alone already reads as high.
  // AStaticHighHoldOutputsZeroAndStaysStill depends on this.
  H hold;
  expect_plug_rows(
      hold, {{"Audio", DR_IN, DT_FSAMPLE, "8", "", IO_NEVER_POLYPHONIC, ""},
             {"Hold", DR_IN, DT_FSAMPLE, "8", "", IO_POLYPHONIC_INPUT, "Freezes input signal on leading edge"},
             {"Output", DR_OUT, DT_FSAMPLE, "0", "", 0, ""}});
  // The attack default of 8 and decay default of 7 set the time constants that the peak follower
  // test expects without setting either plug.
  F follower;
  expect_plug_rows(follower, {{"Signal in", DR_IN, DT_FSAMPLE, "0", "", IO_POLYPHONIC_INPUT, "Input signal"},
                              {"Attack", DR_IN, DT_FSAMPLE, "8", "", IO_POLYPHONIC_INPUT,
                               "Rate at which current_level rises to track input level"},
                              {"Decay", DR_IN, DT_FSAMPLE, "7", "", IO_POLYPHONIC_INPUT,
                               "Rate at which current_level falls to track input level"},
                              {"Signal Out", DR_OUT, DT_FSAMPLE, "0", "", 0, "current_level Signal"}});
  R rectifier;
  expect_plug_rows(rectifier, {{"Signal in", DR_IN, DT_FSAMPLE, "0", "", IO_POLYPHONIC_INPUT, ""},
                               {"Signal Out", DR_OUT, DT_FSAMPLE, "", "", 0, ""}});
  Q quantiser;
  expect_plug_rows(quantiser, {{"Signal In", DR_IN, DT_FSAMPLE, "0", "", IO_POLYPHONIC_INPUT, ""},
                               {"Step Size", DR_IN, DT_FSAMPLE, "1", "", IO_POLYPHONIC_INPUT,
                                "Quantisation step size in Volts"},
                               {"Signal Out", DR_OUT, DT_FSAMPLE, "", "", 0, ""}});
}

// One clipper setting and its expected result. lo may lie above hi; the table has two such cases.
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
    // Only the signal input streams; both limits stay fixed in either pass.
    if (streams) rig.stream(C::PN_SIGNAL_IN, [v = c.in * 0.1f](uint32_t) { return v; });
    else rig.set(C::PN_SIGNAL_IN, c.in * 0.1f);
    rig.render(300);
    EXPECT_FLOAT_EQ(rig.output(C::PN_SIGNAL_OUT).back(), c.out * 0.1f);
    // After 300 samples the static pass must have gone to sleep, while the streaming one must
    // still be running and must have told its sink so.
    EXPECT_EQ(rig.running(), streams);
    EXPECT_EQ(rig.sink(C::PN_SIGNAL_OUT).last_state == ST_RUN, streams);
  }
}

// With crossed limits the high one is tested first and only one of them applies: 3 is above the
// high limit 1 and gives 1, while 0.5 is not above 1 but is below the low limit 2 and gives 2.
// Nesting min and max in either order would get one of these wrong.
INSTANTIATE_TEST_SUITE_P(Cases, Clipper,
                         testing::Values(clip_case{7, 5, -2, 5}, clip_case{-3, 5, -2, -2}, clip_case{1, 5, -2, 1},
                                         clip_case{5, 5, -2, 5}, clip_case{3, 1, 2, 1},  // low limit above high
                                         clip_case{0.5f, 1, 2, 2}));

class Rectifier : public testing::TestWithParam<float> {};

// The absolute value, streaming and static; a static input gives one block and then sleep.
TEST_P(Rectifier, GivesTheAbsoluteValue) {
  const float in = GetParam();
  for (bool streams : {false, true}) {
    SCOPED_TRACE(streams ? "streaming" : "static");
    FilterRig<R> rig({R::PN_SIGNAL_OUT});
    if (streams) rig.stream(R::PN_SIGNAL_IN, [in](uint32_t) { return in; });
    else rig.set(R::PN_SIGNAL_IN, in);
    rig.render(300);
    EXPECT_EQ(rig.output(R::PN_SIGNAL_OUT).back(), std::fabs(in));
    // -0.0f compares equal to 0.0f, so the check above cannot tell them apart; the sign bit shows
    // that the sign was really cleared.
    EXPECT_FALSE(std::signbit(rig.output(R::PN_SIGNAL_OUT).back()));
    EXPECT_EQ(rig.running(), streams);
    EXPECT_EQ(rig.sink(R::PN_SIGNAL_OUT).last_state == ST_RUN, streams);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Rectifier, testing::Values(0.7f, -0.7f, -0.0f, -12.5f));

TEST(Rectifier, FollowsAStreamingInputSampleBySample) {
  FilterRig<R> rig({R::PN_SIGNAL_OUT});
  // A sawtooth from -0.25 to 0.24 that repeats every 50 samples, so each period changes sign half
  // way.
  rig.stream(R::PN_SIGNAL_IN, [](uint32_t t) { return 0.01f * static_cast<float>(t % 50) - 0.25f; });
  rig.render(250);
  const std::vector<float>& out = rig.output(R::PN_SIGNAL_OUT);
  // The expected value repeats the same float expression as the input, which is why exact equality
  // can be asked for.
  for (uint32_t t = 0; t < out.size(); ++t)
    ASSERT_EQ(out[t], std::fabs(0.01f * static_cast<float>(t % 50) - 0.25f)) << t;
}

// Which of the quantiser's inputs stream in a pass; the others keep their fixed value.
enum Streams { NONE, SIGNAL, STEP, BOTH };

struct quantise_case {
  float in, step, out;  // volts
};

class Quantiser : public testing::TestWithParam<quantise_case> {};

// Every routine gives the same value: both inputs static (held a block, then asleep), either one
// streaming, or both.
TEST_P(Quantiser, MovesTheSignalToTheNearestMultipleOfTheStep) {
  const quantise_case& c = GetParam();
  for (Streams s : {NONE, SIGNAL, STEP, BOTH}) {
    SCOPED_TRACE(s);
    FilterRig<Q> rig({Q::PN_SIGNAL_OUT});
    const float in = c.in * 0.1f, step = c.step * 0.1f;
    // Both inputs get their fixed value first, and the lines below then turn the chosen ones into
    // streams.
    rig.set(Q::PN_SIGNAL_IN, in);
    rig.set(Q::PN_STEP_SIZE, step);
    if (s == SIGNAL || s == BOTH) rig.stream(Q::PN_SIGNAL_IN, [in](uint32_t) { return in; });
    if (s == STEP || s == BOTH) rig.stream(Q::PN_STEP_SIZE, [step](uint32_t) { return step; });
    // A static result is held for one block before the module sleeps, so the render has to run
    // well beyond that. It must also cover sample 150, which is read below.
    rig.render(3 * kEngineBlockSize + 1);
    EXPECT_NEAR(rig.output(Q::PN_SIGNAL_OUT)[150], c.out * 0.1f, 1e-6f);
    EXPECT_EQ(rig.sink(Q::PN_SIGNAL_OUT).last_state, s == NONE ? ST_ONE_OFF : ST_RUN);
    EXPECT_EQ(rig.running(), s != NONE);
  }
}

// The results match floor(in / step + 0.5) * step, so a half rounds upward and not away from zero:
// 0.5 gives 1 but -0.5 gives 0. With a step of 2.5, 3.7 is 1.48 steps and gives 2.5, while 3.8 is
// 1.52 steps and gives 5.
INSTANTIATE_TEST_SUITE_P(Cases, Quantiser,
                         testing::Values(quantise_case{0.49f, 1, 0}, quantise_case{0.5f, 1, 1},
                                         quantise_case{-0.5f, 1, 0}, quantise_case{-0.51f, 1, -1},
                                         quantise_case{3.7f, 2.5f, 2.5f}, quantise_case{3.8f, 2.5f, 5},
                                         quantise_case{-6.2f, 2, -6},
                                         // A step of 0 or below quantises to multiples of 1e-9 (in signal units).
                                         quantise_case{1.2345f, 0, 1.2345f},
                                         quantise_case{-1.2345f, -1, -1.2345f}));

// A streaming signal is quantised sample by sample with the step static and streaming.
TEST(Quantiser, FollowsAStreamingSignalSampleBySample) {
  for (bool step_streams : {false, true}) {
    SCOPED_TRACE(step_streams ? "step streaming" : "step static");
    FilterRig<Q> rig({Q::PN_SIGNAL_OUT});
    // The odd offset keeps every sample off the half-way points between steps, where std::round
    // below goes away from zero and the quantiser goes upward.
    rig.stream(Q::PN_SIGNAL_IN, [](uint32_t t) { return 0.004f * static_cast<float>(t) - 0.3013f; });
    // The new step has to apply from sample 100 itself. The input there is 0.0987, which gives 0.1
    // with the old step and 0 with the new one.
    if (step_streams) rig.stream(Q::PN_STEP_SIZE, [](uint32_t t) { return t < 100 ? 0.1f : 0.2f; });
    rig.render(200);
    const std::vector<float>& out = rig.output(Q::PN_SIGNAL_OUT);
    for (uint32_t t = 0; t < out.size(); ++t) {
      const float step = step_streams && t >= 100 ? 0.2f : 0.1f;
      ASSERT_NEAR(out[t], step * std::round((0.004f * static_cast<float>(t) - 0.3013f) / step), 1e-6f) << t;
    }
  }
}

// A Hold high from the start takes nothing until it has been low once; each rising edge then
// takes the input at its own sample.
TEST(SampleHold, TakesTheInputAtRisingEdgesOnly) {
  FilterRig<H> rig({H::PN_OUTPUT});
  // The input is a thousandth of the sample number, so a held value tells at which sample it was
  // taken.
  rig.stream(H::PN_AUDIO, [](uint32_t t) { return 0.001f * static_cast<float>(t); });
  // Hold is high for samples 0 to 99, 200 to 299 and from 350 on, which leaves two rising edges,
  // at 200 and 350.
  rig.stream(H::PN_HOLD, [](uint32_t t) { return t < 100 || (t >= 200 && t < 300) || t >= 350 ? 0.8f : 0.0f; });
  rig.render(500);
  const std::vector<float>& out = rig.output(H::PN_OUTPUT);
  EXPECT_EQ(out[99], 0.0f);
  EXPECT_EQ(out[199], 0.0f);
  EXPECT_FLOAT_EQ(out[200], 0.2f);
  // Hold fell at 300, yet the value stays: a falling edge neither clears the output nor lets the
  // input through.
  EXPECT_FLOAT_EQ(out[349], 0.2f);
  EXPECT_FLOAT_EQ(out[350], 0.35f);
  EXPECT_FLOAT_EQ(out.back(), 0.35f);
}

TEST(SampleHold, AStaticHighHoldOutputsZeroAndStaysStill) {
  FilterRig<H> rig({H::PN_OUTPUT});
  rig.stream(H::PN_AUDIO, [](uint32_t) { return 0.3f; });
  rig.render(300);
  EXPECT_EQ(rig.output(H::PN_OUTPUT).back(), 0.0f);
  // The audio input streams, but nothing can change the output while Hold is steady, so the sink
  // is told of one settled value and not of a running signal.
  EXPECT_EQ(rig.sink(H::PN_OUTPUT).last_state, ST_ONE_OFF);
  rig.set(H::PN_HOLD, 0.0f);
  // The low level needs a render of its own so that the module sees it before the rise; 0.5 then
  // counts as a rising edge and takes the 0.3 at the input.
  rig.render(10);
  rig.set(H::PN_HOLD, 0.5f);
  rig.render(10);
  EXPECT_FLOAT_EQ(rig.output(H::PN_OUTPUT).back(), 0.3f);
}

// Attack 8 V: a time constant of 8 ms toward a steady input; decay 7 V: 7 ms back down.
TEST(PeakFollower, RisesAndFallsWithTheRatesTimeConstants) {
  FilterRig<F> rig({F::PN_SIGNAL_OUT});
  // The input is negative while the expected output is positive: the follower tracks the
  // magnitude.
  rig.stream(F::PN_SIGNAL_IN, [](uint32_t t) { return t < 4410 ? -0.5f : 0.0f; });
  // 7 ms at 44100 Hz is 308.7 samples, so 309 samples of silence give about one decay time
  // constant.
  rig.render(4410 + 309);
  const std::vector<float>& out = rig.output(F::PN_SIGNAL_OUT);
  // 8 ms is 352.8 samples, and out[352] is the result of 353 steps, about 0.316 or 63% of the way
  // to 0.5.
  EXPECT_NEAR(out[352], 0.5 * (1 - std::exp(-353.0 / 352.8)), 1e-4);  // one time constant
  // 4410 samples are 12.5 attack time constants, which leaves a gap of about 2e-6.
  EXPECT_NEAR(out[4409], 0.5f, 1e-4f);
  EXPECT_NEAR(out.back(), out[4409] * std::exp(-309.0 / 308.7), 1e-3);
  EXPECT_EQ(rig.sink(F::PN_SIGNAL_OUT).last_state, ST_RUN);
}

TEST(PeakFollower, StreamingRatesAreTakenPerSample) {
  FilterRig<F> rig({F::PN_SIGNAL_OUT});
  // The same 8 V as the default, but streamed, so the per-sample handling of the rate must give
  // the same curve as the fixed rate in the test above.
  rig.stream(F::PN_ATTACK, [](uint32_t) { return 0.8f; });
  rig.stream(F::PN_SIGNAL_IN, [](uint32_t) { return 0.5f; });
  rig.render(353);
  EXPECT_NEAR(rig.output(F::PN_SIGNAL_OUT)[352], 0.5 * (1 - std::exp(-353.0 / 352.8)), 1e-4);
}

}  // namespace

}  // namespace signal_utilities_test
