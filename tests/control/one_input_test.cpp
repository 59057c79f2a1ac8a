// The one-input modules: each transfer sample by sample, the input's state passed on at its time,
// and one more block of output before a module with a static input sleeps.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "modules/control/ug_denormal_detect.h"
#include "modules/control/ug_denormal_stop.h"
#include "modules/control/ug_inverter.h"
#include "modules/control/ug_logic_not.h"
#include "modules/control/ug_math_ceil.h"
#include "modules/control/ug_math_floor.h"
#include "tests/control/module_rig.h"
#include "tests/support/plug_rows.h"

namespace one_input_test {

namespace {

using G = ug_generic_1_1;

constexpr float kSmallestDenormal = std::numeric_limits<float>::denorm_min();
// All 23 fraction bits set and a zero exponent: one bit step higher is 0x00800000, the smallest
// normal float.
const float kLargestDenormal = std::bit_cast<float>(0x007FFFFFu);
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

TEST(OneInput, ListsItsPlugsInOrder) {
  // The casts give the list a single element type, since an initializer list cannot mix pointers
  // to different classes. The loop owns both modules and deletes each after its check.
  for (ug_base* m : {static_cast<ug_base*>(new ug_inverter), static_cast<ug_base*>(new ug_logic_not)}) {
    expect_plug_rows(*m, {{"Signal in", DR_IN, DT_FSAMPLE, "0", "", IO_POLYPHONIC_INPUT, ""},
                          {"Signal Out", DR_OUT, DT_FSAMPLE, "", "", 0, ""}});
    delete m;
  }
}

// The output for one input sample, once with the input static and once streaming.
template <class M>
std::pair<uint32_t, uint32_t> transfer(float input) {
  // Set before open, so the level is simply there when the module starts. Sample 150 must lie
  // within the two rendered blocks, which needs a kEngineBlockSize of at least 76.
  ModuleRig<M> held;
  held.set(G::PN_SIGNAL_IN, input);
  held.render(2 * kEngineBlockSize);
  ModuleRig<M> streamed;
  streamed.stream(G::PN_SIGNAL_IN, [=](uint32_t) { return input; });
  streamed.render(kEngineBlockSize);
  // Returns bit patterns instead of floats, because == treats 0.0 and -0.0 as equal and a NaN as
  // unequal to itself; either would spoil the comparisons.
  return {std::bit_cast<uint32_t>(held.out()[150]), std::bit_cast<uint32_t>(streamed.out()[50])};
}

struct transfer_case {
  // Becomes part of the test's name through case_name, so it must be unique within its table and
  // use just letters, digits and underscores.
  const char* name;
  // Points to an instance of transfer, which lets one table and one test body cover modules of
  // different types.
  std::pair<uint32_t, uint32_t> (*run)(float);
  float input;
  float output;  // compared bit for bit
};

class OneInputTransfer : public testing::TestWithParam<transfer_case> {};

TEST_P(OneInputTransfer, GivesItsOutputBitForBit) {
  const transfer_case& c = GetParam();
  // Both ways of feeding the input must agree, so a fault limited to the static or to the
  // streaming path fails its own line below.
  const auto [held, streamed] = c.run(c.input);
  EXPECT_EQ(held, std::bit_cast<uint32_t>(c.output)) << std::bit_cast<float>(held);
  EXPECT_EQ(streamed, std::bit_cast<uint32_t>(c.output)) << std::bit_cast<float>(streamed);
}

INSTANTIATE_TEST_SUITE_P(
    Modules, OneInputTransfer,
    testing::Values(
        transfer_case{"inverter", transfer<ug_inverter>, 0.25f, -0.25f},
        transfer_case{"inverter_of_zero", transfer<ug_inverter>, 0.0f, -0.0f},
        transfer_case{"cleaner_passes_normal", transfer<ug_denormal_stop>, -1.5e-38f, -1.5e-38f},
        transfer_case{"cleaner_passes_infinity", transfer<ug_denormal_stop>, -kInfinity, -kInfinity},
        transfer_case{"cleaner_passes_nan", transfer<ug_denormal_stop>, kNaN, kNaN},
        transfer_case{"cleaner_clears_smallest_denormal", transfer<ug_denormal_stop>, kSmallestDenormal, 0.0f},
        transfer_case{"cleaner_clears_largest_negative_denormal", transfer<ug_denormal_stop>, -kLargestDenormal,
                      0.0f},
        transfer_case{"cleaner_makes_minus_zero_plus", transfer<ug_denormal_stop>, -0.0f, 0.0f},
        transfer_case{"detector_of_zero", transfer<ug_denormal_detect>, 0.0f, 0.0f},
        transfer_case{"detector_of_minus_zero", transfer<ug_denormal_detect>, -0.0f, 0.0f},
        transfer_case{"detector_of_smallest_denormal", transfer<ug_denormal_detect>, kSmallestDenormal, 5.0f},
        transfer_case{"detector_of_largest_negative_denormal", transfer<ug_denormal_detect>, -kLargestDenormal,
                      5.0f},
        transfer_case{"detector_of_smallest_normal", transfer<ug_denormal_detect>,
                      std::numeric_limits<float>::min(), 0.0f}),
    case_name());

// Floor and Ceil of an input in volts, each output compared bit for bit with the float of its
// whole volt. A whole volt as typed is the float nearest it, a hair above or below the volt: it
// stays on its volt. One float step further it is off the volt and goes to the next.
struct whole_volt_case {
  const char* name;
  // A level, not volts: 0.1 is one volt, so 0.25 is two and a half volts, with a floor of 0.2 and
  // a ceil of 0.3.
  float input;
  float floor;
  float ceil;
};

class FloorAndCeil : public testing::TestWithParam<whole_volt_case> {};

TEST_P(FloorAndCeil, GiveTheWholeVoltAtOrBelowAndAtOrAbove) {
  const whole_volt_case& c = GetParam();
  const auto [floor_held, floor_streamed] = transfer<ug_math_floor>(c.input);
  const auto [ceil_held, ceil_streamed] = transfer<ug_math_ceil>(c.input);
  EXPECT_EQ(floor_held, std::bit_cast<uint32_t>(c.floor)) << std::bit_cast<float>(floor_held);
  EXPECT_EQ(floor_streamed, std::bit_cast<uint32_t>(c.floor)) << std::bit_cast<float>(floor_streamed);
  EXPECT_EQ(ceil_held, std::bit_cast<uint32_t>(c.ceil)) << std::bit_cast<float>(ceil_held);
  EXPECT_EQ(ceil_streamed, std::bit_cast<uint32_t>(c.ceil)) << std::bit_cast<float>(ceil_streamed);
}

// 0.7f is really about 0.69999999, so a plain floor of the exact product with 10 would give 6
// volts, and 0.3f, a little above 0.3, would get a ceil of 4. The expected values keep both in
// place. The ceil of minus half a volt is -0.0, and its sign is compared too.
INSTANTIATE_TEST_SUITE_P(
    Volts, FloorAndCeil,
    testing::Values(whole_volt_case{"zero", 0.0f, 0.0f, 0.0f}, whole_volt_case{"one_volt", 0.1f, 0.1f, 0.1f},
                    whole_volt_case{"three_volts", 0.3f, 0.3f, 0.3f},
                    whole_volt_case{"seven_volts", 0.7f, 0.7f, 0.7f},
                    whole_volt_case{"ten_volts", 1.0f, 1.0f, 1.0f},
                    whole_volt_case{"hundred_volts", 10.0f, 10.0f, 10.0f},
                    whole_volt_case{"minus_one_volt", -0.1f, -0.1f, -0.1f},
                    whole_volt_case{"minus_seven_volts", -0.7f, -0.7f, -0.7f},
                    whole_volt_case{"minus_thirteen_volts", -1.3f, -1.3f, -1.3f},
                    whole_volt_case{"step_above_three_volts", std::nextafter(0.3f, 1.0f), 0.3f, 0.4f},
                    whole_volt_case{"step_below_seven_volts", std::nextafter(0.7f, 0.0f), 0.6f, 0.7f},
                    whole_volt_case{"step_below_minus_one_volt", std::nextafter(-0.1f, -1.0f), -0.2f, -0.1f},
                    whole_volt_case{"two_and_a_half_volts", 0.25f, 0.2f, 0.3f},
                    whole_volt_case{"minus_two_and_a_half_volts", -0.25f, -0.3f, -0.2f},
                    whole_volt_case{"minus_half_volt", -0.05f, -0.1f, -0.0f},
                    whole_volt_case{"just_below_seven_volts", 0.699f, 0.6f, 0.7f},
                    whole_volt_case{"just_above_one_volt", 0.101f, 0.1f, 0.2f}),
    case_name());

// A whole volt that Floor or Ceil gives is one the next Floor or Ceil keeps, so chains of them
// stay on it.
TEST(OneInput, FloorAndCeilKeepTheWholeVoltsTheyGive) {
  // Covers -4.0 to 4.0 in steps of one volt. Around 0 the neighbours are the smallest denormals of
  // either sign.
  for (int volts = -40; volts <= 40; ++volts) {
    const float whole = static_cast<float>(volts) / 10.0f;
    // Starting one float step off the whole volt makes the modules round, so what is fed back is a
    // value they produced and not the literal.
    for (float input : {std::nextafter(whole, 100.0f), std::nextafter(whole, -100.0f)}) {
      for (const uint32_t given : {transfer<ug_math_floor>(input).first, transfer<ug_math_ceil>(input).first}) {
        const float out = std::bit_cast<float>(given);
        // Comparing with the bits already given means that a drift of one float step, or a lost
        // minus sign on zero, fails the test.
        ASSERT_EQ(transfer<ug_math_floor>(out).first, given) << input;
        ASSERT_EQ(transfer<ug_math_ceil>(out).first, given) << input;
      }
    }
  }
}

TEST(OneInput, FloorAndCeilFollowAStreamingInputSampleBySample) {
  ModuleRig<ug_math_floor> floor;
  ModuleRig<ug_math_ceil> ceil;
  // Climbs from -0.5 to 0.49 in steps of a tenth of a volt and starts again at sample 100. At
  // sample 75 it is about 0.25, so floor gives 0.2 and ceil 0.3.
  const auto ramp = [](uint32_t t) { return -0.5f + 0.01f * static_cast<float>(t % 100); };
  floor.stream(G::PN_SIGNAL_IN, ramp);
  ceil.stream(G::PN_SIGNAL_IN, ramp);
  floor.render(200);
  ceil.render(200);
  for (uint32_t t = 0; t < 200; ++t) {
    // The float product rounds back onto the whole volt, 0.7f * 10 to exactly 7, so std::floor and
    // std::ceil can serve as the reference. Dividing by 10.0 in double and then narrowing gives
    // the float nearest that volt.
    const float volts = ramp(t) * 10.0f;
    ASSERT_EQ(floor.out()[t], static_cast<float>(std::floor(volts) / 10.0)) << t;
    ASSERT_EQ(ceil.out()[t], static_cast<float>(std::ceil(volts) / 10.0)) << t;
  }
}

TEST(OneInput, AStoppedInputStopsTheOutputAtItsTimeAndTheModuleSleepsAfterOneBlock) {
  ModuleRig<ug_inverter> rig;
  rig.stream(G::PN_SIGNAL_IN, [](uint32_t t) { return 0.001f * static_cast<float>(t); });
  rig.render_to(150);
  rig.stop(G::PN_SIGNAL_IN, 0.3f);
  // One sample short of a full block after the stop, so the module must still be in the run list.
  // Two full blocks after the stop it must have left it.
  rig.render_to(150 + kEngineBlockSize - 1);
  EXPECT_TRUE(rig.running());
  rig.render_to(150 + 2 * kEngineBlockSize);
  EXPECT_FALSE(rig.running());
  // Sample 149 is the last one of the wave, 0.001 * 149 inverted; the held level has to show from
  // sample 150 on, with no delay.
  EXPECT_EQ(rig.out()[149], -0.149f);
  EXPECT_EQ(rig.out()[150], -0.3f);
  // The block it leaves behind holds the static transfer everywhere.
  EXPECT_EQ(rig.out().back(), -0.3f);
  const auto states = rig.states();
  // One state for the start of streaming and one for the stop; a further state sent when the
  // module goes to sleep would break this count.
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].state, ST_RUN);
  EXPECT_EQ(states[1].time, 150u);
  EXPECT_EQ(states[1].state, ST_STOP);
}

TEST(OneInput, AOneOffInputChangeGoesOutAsAOneOffAtTheSameSample) {
  ModuleRig<ug_denormal_stop> rig;
  rig.set(G::PN_SIGNAL_IN, 0.1f);
  rig.render_to(300);
  EXPECT_FALSE(rig.running());
  // The module is asleep by now, so this change has to wake it at sample 300. It renders the new
  // level from that very sample and is asleep again by 500.
  rig.set(G::PN_SIGNAL_IN, 0.2f);
  rig.render_to(500);
  EXPECT_EQ(rig.out()[299], 0.1f);
  EXPECT_EQ(rig.out()[300], 0.2f);
  const auto states = rig.states();
  // The first entry belongs to the opening level; the recorder's own opening state has already
  // been removed by states().
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[1].time, 300u);
  EXPECT_EQ(states[1].state, ST_ONE_OFF);
  EXPECT_FALSE(rig.running());
}

}  // namespace

}  // namespace one_input_test
