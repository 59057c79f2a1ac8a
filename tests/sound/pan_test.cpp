/*
 * Checks the plug tables of the pan and cross fade modules and the gains they apply, by rendering
 * through a FilterRig and reading the last output sample. The case tables state the wanted gains
 * as plain factors, and a parameterized test turns each case into an expected output, once with
 * static controls and once with streaming ones. Values go to the rig as a tenth of their volts, so
 * 10 V is 1.0. Both modules are driven with the fade law constants of ug_pan.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modules/sound/cross_fade.h"
#include "modules/sound/pan.h"
#include "tests/sound/filter_rig.h"

namespace pan_test {

namespace {

using P = ug_pan;
using X = ug_cross_fade;

TEST(Pan, ListsItsPlugsInOrder) {
  P pan;
  expect_plug_rows(
      pan, {{"Input", DR_IN, DT_FSAMPLE, "0", "", IO_NEVER_POLYPHONIC, "Audio signal input"},
            {"Pan", DR_IN, DT_FSAMPLE, "0", "5,-5,5,-5", IO_POLYPHONIC_INPUT, "-5V = Left, +5V = Right"},
            {"Left Out", DR_OUT, DT_FSAMPLE, "5", "", 0, ""},
            {"Right Out", DR_OUT, DT_FSAMPLE, "5", "", 0, ""},
            {"Volume", DR_IN, DT_FSAMPLE, "8", "", IO_POLYPHONIC_INPUT,
             "Controls the Volume of the input signal. 10 V = original volume, 0 V = silence"},
            {"Fade Law", DR_PARAMETER, DT_ENUM, "1", P::kFadeLawList, 0, "Chooses different cross fade laws"}});
  X mix;
  // The cross fade has to offer the same law list as the pan, which lets the mix cases further
  // down pass P's law constants to X's fade law plug.
  expect_plug_rows(
      mix, {{"Input A", DR_IN, DT_FSAMPLE, "0", "", IO_NEVER_POLYPHONIC, ""},
            {"Input B", DR_IN, DT_FSAMPLE, "0", "", IO_NEVER_POLYPHONIC, ""},
            {"Mix", DR_IN, DT_FSAMPLE, "0", "5,-5,5,-5", IO_POLYPHONIC_INPUT,
             "Varies the mix from +5V - Input A, to -5V - Input B"},
            {"Signal Out", DR_OUT, DT_FSAMPLE, "5", "", 0, ""},
            {"Fade Law", DR_PARAMETER, DT_ENUM, "1", P::kFadeLawList, 0, "Chooses different cross fade laws"}});
}

// The gains are factors on the input and already include the volume, so a case can want more than
// 1.
struct law_case {
  int16_t law;
  float pan_volts, volume_volts;
  double left, right;  // gains
};

class PanLaw : public testing::TestWithParam<law_case> {};

// The same gains whether the controls are static (gains set at their changes) or streaming
// (computed per sample), and whether the input streams or not.
TEST_P(PanLaw, GivesTheLawsGains) {
  const law_case& c = GetParam();
  for (bool controls_stream : {false, true}) {
    SCOPED_TRACE(controls_stream ? "streaming controls" : "static controls");
    FilterRig<P> rig({P::PN_LEFT_OUT, P::PN_RIGHT_OUT});
    rig.set(P::PN_FADE_LAW, c.law);
    rig.set(P::PN_INPUT, 0.5f);
    rig.set(P::PN_PAN, c.pan_volts * 0.1f);
    rig.set(P::PN_VOLUME, c.volume_volts * 0.1f);
    // The streams repeat the constants set above, so the wanted gains stay the same and only the
    // way the module computes them differs.
    if (controls_stream) {
      rig.stream(P::PN_PAN, [v = c.pan_volts * 0.1f](uint32_t) { return v; });
      rig.stream(P::PN_VOLUME, [v = c.volume_volts * 0.1f](uint32_t) { return v; });
    }
    // Only the last of these samples is compared, so the test says nothing about how the gains get
    // there.
    rig.render(500);
    EXPECT_NEAR(rig.output(P::PN_LEFT_OUT).back(), 0.5 * c.left, 1e-4);
    EXPECT_NEAR(rig.output(P::PN_RIGHT_OUT).back(), 0.5 * c.right, 1e-4);
    // With static controls the module must be asleep by now; streaming controls must keep it
    // awake.
    EXPECT_EQ(rig.running(), controls_stream);
  }
}

// With x = (pan + 5) / 10, the left gain is cos(x * pi / 2) for equal power, 1 - x for equal
// intensity and sqrt(1 - x) for the square root law. At 2.5 V, x is 0.75, which gives sin(pi / 8),
// 0.25 and 0.5. A pan of 7 V is held at 5 V. A volume of 8 V scales by 0.1, so 0.5 becomes 0.05,
// and 12 V scales by 10.
INSTANTIATE_TEST_SUITE_P(
    Laws, PanLaw,
    testing::Values(law_case{P::FL_EQUAL_POWER, 0, 10, std::sqrt(0.5), std::sqrt(0.5)},
                    law_case{P::FL_EQUAL_INTENSITY, 0, 10, 0.5, 0.5},
                    law_case{P::FL_SQR_ROOT, 0, 10, std::sqrt(0.5), std::sqrt(0.5)},
                    law_case{P::FL_EQUAL_POWER, 2.5, 10, std::sin(M_PI / 8), std::cos(M_PI / 8)},
                    law_case{P::FL_SQR_ROOT, 2.5, 10, 0.5, std::sqrt(0.75)},
                    law_case{P::FL_EQUAL_INTENSITY, -2.5, 10, 0.75, 0.25},
                    law_case{P::FL_EQUAL_POWER, -5, 10, 1, 0}, law_case{P::FL_EQUAL_POWER, 7, 10, 0, 1},
                    law_case{P::FL_EQUAL_INTENSITY, 0, 8, 0.05, 0.05},
                    law_case{P::FL_EQUAL_POWER, -5, 12, 10, 0}));

struct mix_case {
  int16_t law;
  float mix_volts;
  double a, b;  // weights
};

class CrossFadeLaw : public testing::TestWithParam<mix_case> {};

TEST_P(CrossFadeLaw, WeighsTheInputs) {
  const mix_case& c = GetParam();
  for (bool mix_streams : {false, true}) {
    SCOPED_TRACE(mix_streams ? "streaming mix" : "static mix");
    FilterRig<X> rig({X::PN_SIGNAL_OUT});
    rig.set(X::PN_FADE_LAW, c.law);
    rig.set(X::PN_INPUT_A, 0.5f);
    // B streams in both passes, so even the static mix is applied to running audio. Its size and
    // sign differ from A's, which makes exchanged weights show up in the sum.
    rig.stream(X::PN_INPUT_B, [](uint32_t) { return -0.25f; });
    if (mix_streams) rig.stream(X::PN_MIX, [v = c.mix_volts * 0.1f](uint32_t) { return v; });
    else rig.set(X::PN_MIX, c.mix_volts * 0.1f);
    rig.render(300);
    // For the square root law at 2.5 V this wants 0.5 * 0.866 - 0.25 * 0.5, about 0.308.
    EXPECT_NEAR(rig.output(X::PN_SIGNAL_OUT).back(), 0.5 * c.a - 0.25 * c.b, 1e-4);
  }
}

// Here +5 V means all of A and -5 V all of B, and -9 V is held at -5 V.
INSTANTIATE_TEST_SUITE_P(Laws, CrossFadeLaw,
                         testing::Values(mix_case{P::FL_EQUAL_POWER, 5, 1, 0},
                                         mix_case{P::FL_EQUAL_POWER, -5, 0, 1},
                                         mix_case{P::FL_EQUAL_INTENSITY, 5, 1, 0},
                                         mix_case{P::FL_EQUAL_INTENSITY, -9, 0, 1},
                                         mix_case{P::FL_EQUAL_POWER, 0, std::sqrt(0.5), std::sqrt(0.5)},
                                         mix_case{P::FL_EQUAL_INTENSITY, 0, 0.5, 0.5},
                                         mix_case{P::FL_SQR_ROOT, 2.5, std::sqrt(0.75), 0.5}));

// All static: the new mix is written into the output block, the output stays static, and the
// module sleeps again after a block.
TEST(CrossFade, StaticInputsKeepTheOutputStaticThroughAMixChange) {
  FilterRig<X> rig({X::PN_SIGNAL_OUT});
  rig.set(X::PN_INPUT_A, 0.5f);
  rig.set(X::PN_INPUT_B, -0.5f);
  rig.set(X::PN_MIX, 0.5f);
  rig.render(300);
  EXPECT_FLOAT_EQ(rig.output(X::PN_SIGNAL_OUT).back(), 0.5f);
  EXPECT_FALSE(rig.running());
  // Moving from +5 V to -5 V swaps A for B, and as the inputs differ only in sign, the output must
  // flip from 0.5 to -0.5.
  rig.set(X::PN_MIX, -0.5f);
  rig.render(20);
  EXPECT_FLOAT_EQ(rig.output(X::PN_SIGNAL_OUT).back(), -0.5f);
  EXPECT_LT(rig.sink(X::PN_SIGNAL_OUT).last_state, ST_RUN);
  rig.render(300);
  EXPECT_FALSE(rig.running());
}

}  // namespace

}  // namespace pan_test
