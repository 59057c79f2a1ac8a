// The two-input math modules through the engine: each operation with either input static or
// streaming, the output's state, the zero shortcut of the multiplying modules, and sleep one
// block after both inputs went static.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "modules/control/ug_math_div.h"
#include "modules/control/ug_math_mult.h"
#include "modules/control/ug_math_sub.h"
#include "modules/control/ug_multiplier.h"
#include "tests/control/module_rig.h"
#include "tests/support/plug_rows.h"

namespace math_test {

namespace {

using B = ug_math_base;

TEST(Math, ListsItsPlugsInOrder) {
  // The modules share names, directions and defaults. Only the help text and the polyphony flags
  // of the two inputs differ, so those are the parameters.
  const auto rows = [](const char* help, int32_t flags1, int32_t flags2) {
    return std::vector<expected_plug_row>{{"Input 1", DR_IN, DT_FSAMPLE, "8", "", flags1, help},
                                          {"Input 2", DR_IN, DT_FSAMPLE, "8", "", flags2, ""},
                                          {"Output", DR_OUT, DT_FSAMPLE, "0", "", 0, ""}};
  };
  ug_math_mult mult;
  expect_plug_rows(mult, rows("The 2 inputs are Multiplied", IO_NEVER_POLYPHONIC, IO_POLYPHONIC_INPUT));
  ug_math_div div;
  expect_plug_rows(div, rows("Input 1 is Divided by Input 2", IO_NEVER_POLYPHONIC, IO_POLYPHONIC_INPUT));
  ug_math_sub sub;
  expect_plug_rows(sub, rows("Input 2 is Subtracted from Input 1", IO_POLYPHONIC_INPUT, IO_POLYPHONIC_INPUT));
  ug_multiplier multiplier;
  expect_plug_rows(
      multiplier,
      rows("The 2 inputs are Multiplied. Then 'normalised' eg 5V multiplied by 2 V = 1V, (5 * 2 ) / 10 ",
           IO_NEVER_POLYPHONIC, IO_NEVER_POLYPHONIC));
}

// Says which inputs stream. An input not named is static.
enum Streams { NONE, FIRST, SECOND, BOTH };

struct math_result {
  float output;   // at sample 150
  int32_t state;  // the output's last state
  bool running;   // after three blocks
};

// Both inputs get their value through set() first, and the chosen ones are then turned into
// streams of that same constant. The expected output is thus the same for all four settings, and
// only the state and the sleeping can differ.
template <class M>
math_result math_output(float a, float b, Streams streams) {
  ModuleRig<M> rig;
  rig.set(B::PN_INPUT1, a);
  rig.set(B::PN_INPUT2, b);
  if (streams == FIRST || streams == BOTH) rig.stream(B::PN_INPUT1, [=](uint32_t) { return a; });
  if (streams == SECOND || streams == BOTH) rig.stream(B::PN_INPUT2, [=](uint32_t) { return b; });
  // Three blocks and a sample leave room for a module with nothing to follow to fall asleep before
  // running() is read.
  rig.render(3 * kEngineBlockSize + 1);
  return {rig.out()[150], rig.states().back().state, rig.running()};
}

struct math_case {
  const char* name;
  math_result (*run)(float, float, Streams);
  float a, b;
  float output;
  int32_t zero_input = 0;  // 1 or 2: a static 0 on that input makes the output static
};

class MathOperation : public testing::TestWithParam<math_case> {};

// Every row runs with all four choices of streaming inputs, and the expected state and activity
// are worked out from the row instead of being listed four times.
TEST_P(MathOperation, GivesItsValueWithEitherInputStaticOrStreaming) {
  const math_case& c = GetParam();
  for (Streams s : {NONE, FIRST, SECOND, BOTH}) {
    SCOPED_TRACE(s);
    const math_result r = c.run(c.a, c.b, s);
    // NaN equals nothing, not even itself, and an infinite expectation would give an infinite
    // tolerance, so both need their own check. For finite values the tolerance is relative, so an
    // expected 0 must be met exactly, with -0 counting as equal.
    if (std::isnan(c.output)) EXPECT_TRUE(std::isnan(r.output));
    else if (std::isinf(c.output)) EXPECT_EQ(r.output, c.output);
    else EXPECT_NEAR(r.output, c.output, std::abs(c.output) * 2e-7f);
    const bool first_static = s == NONE || s == SECOND, second_static = s == NONE || s == FIRST;
    // The output is held when nothing streams or when the input named by zero_input is static. For
    // zero_input 2, streaming only the first input still gives a held output and a sleeping
    // module, while streaming the zero itself keeps the module running.
    const bool held = s == NONE || (c.zero_input == 1 && first_static) || (c.zero_input == 2 && second_static);
    EXPECT_EQ(r.state, held ? ST_ONE_OFF : ST_RUN);
    EXPECT_EQ(r.running, !held);
  }
}

const float kInfinity = std::numeric_limits<float>::infinity();

// Multiply and divide work in volts: 2 V by 3 V is 6 V, so 0.2 and 0.3 give 0.6, and 8 V over 2 V
// is 4 V, so 0.4. The level adjuster also divides by ten, so 5 V by 2 V gives 1 V, or 0.1. A
// product of 64 V passes as 6.4 without being clipped. The divide rows name no zero input, so a
// static zero there does not stop the module.
INSTANTIATE_TEST_SUITE_P(
    Modules, MathOperation,
    testing::Values(math_case{"multiply_2V_by_3V", math_output<ug_math_mult>, 0.2f, 0.3f, 0.6f},
                    math_case{"multiply_defaults_8V_by_8V", math_output<ug_math_mult>, 0.8f, 0.8f, 6.4f},
                    math_case{"multiply_static_zero_first", math_output<ug_math_mult>, 0.0f, 0.3f, 0.0f, 1},
                    math_case{"multiply_static_zero_second", math_output<ug_math_mult>, -0.4f, 0.0f, -0.0f, 2},
                    math_case{"divide_8V_by_2V", math_output<ug_math_div>, 0.8f, 0.2f, 0.4f},
                    math_case{"divide_by_zero", math_output<ug_math_div>, 0.8f, 0.0f, kInfinity},
                    math_case{"divide_zero_by_zero", math_output<ug_math_div>, 0.0f, 0.0f,
                              std::numeric_limits<float>::quiet_NaN()},
                    math_case{"subtract", math_output<ug_math_sub>, 0.5f, 0.7f, 0.5f - 0.7f},
                    math_case{"level_adj_5V_by_2V", math_output<ug_multiplier>, 0.5f, 0.2f, 0.1f},
                    math_case{"level_adj_static_zero", math_output<ug_multiplier>, 0.5f, 0.0f, 0.0f, 2}),
    case_name());

// The expected value repeats the inputs' float arithmetic step by step, which is why exact
// equality can be asked for. The first mismatch ends the test and prints its sample.
TEST(Math, BothStreamingInputsAreFollowedSampleBySample) {
  ModuleRig<ug_math_sub> rig;
  rig.stream(B::PN_INPUT1, [](uint32_t t) { return 0.001f * static_cast<float>(t); });
  rig.stream(B::PN_INPUT2, [](uint32_t t) { return 0.5f - 0.002f * static_cast<float>(t); });
  rig.render(200);
  for (uint32_t t = 0; t < 200; ++t)
    ASSERT_EQ(rig.out()[t], 0.001f * static_cast<float>(t) - (0.5f - 0.002f * static_cast<float>(t))) << t;
  EXPECT_EQ(rig.states().back().state, ST_RUN);
}

// The product is 0.1 * 0.2 * 10 = 0.2 up to sample 129 and 0.1 * 0.4 * 10 = 0.4 from 130. A static
// value cached when the stream began would keep giving 0.2.
TEST(Math, AStaticInputIsReadAgainFromItsChangeOnWhileTheOtherStreams) {
  ModuleRig<ug_math_mult> rig;
  rig.stream(B::PN_INPUT1, [](uint32_t) { return 0.1f; });
  rig.set(B::PN_INPUT2, 0.2f);
  rig.render_to(130);
  rig.set(B::PN_INPUT2, 0.4f);
  rig.render_to(300);
  EXPECT_NEAR(rig.out()[129], 0.2f, 1e-7f);
  EXPECT_NEAR(rig.out()[130], 0.4f, 1e-7f);
}

// The static zero puts the module to sleep although the first input still streams, so the change
// at 400 has to wake it and resume following that stream. At 450 the ramp stands at 0.05, and half
// of it is expected.
TEST(Math, AStaticZeroThatTurnsNonZeroStartsTheOutputStreamingAgain) {
  ModuleRig<ug_multiplier> rig;
  rig.stream(B::PN_INPUT1, [](uint32_t t) { return 0.001f * static_cast<float>(t % 100); });
  rig.set(B::PN_INPUT2, 0.0f);
  rig.render_to(400);
  EXPECT_FALSE(rig.running());
  rig.set(B::PN_INPUT2, 0.5f);
  rig.render_to(500);
  EXPECT_TRUE(rig.running());
  EXPECT_EQ(rig.out()[399], 0.0f);
  EXPECT_EQ(rig.out()[450], 0.5f * 0.05f);
  EXPECT_EQ(rig.states().back().state, ST_RUN);
}

// Unlike the logic gates, where one flagged input suffices, the subtractor needs the flag on both
// of its inputs.
TEST(Math, OneCopyPerVoiceOnlyWhenBothInputsComeFromTheNoteSource) {
  ModuleRig<ug_math_sub> rig;
  rig.module().get_plug(B::PN_INPUT1)->flags |= PF_FROM_NOTE_SOURCE;
  EXPECT_FALSE(rig.module().has_polyphony_input());
  rig.module().get_plug(B::PN_INPUT2)->flags |= PF_FROM_NOTE_SOURCE;
  EXPECT_TRUE(rig.module().has_polyphony_input());
}

}  // namespace

}  // namespace math_test
