// The logic gates through the engine: each function over its wired inputs, every output change a
// one-off state change at the sample where an input crossed its threshold, and sleep one block
// after the last change once no input streams.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "modules/control/ug_logic_and.h"
#include "modules/control/ug_logic_nand.h"
#include "modules/control/ug_logic_nor.h"
#include "modules/control/ug_logic_not.h"
#include "modules/control/ug_logic_or.h"
#include "modules/control/ug_logic_xor.h"
#include "tests/control/module_rig.h"
#include "tests/support/plug_rows.h"

namespace logic_gate_test {

namespace {

// Plug values are a tenth of the voltage, so 0.5 stands for 5 V and the 0.17 and 0.33 further down
// for 1.7 V and 3.3 V. The tests feed inputs with stream() or set(), advance with render() or
// render_to(), then read the samples from out() and the state messages from states().
constexpr float kHigh = 0.5f;
// Input i of a gate sits at kFirst + i, which is why the rig is told how many inputs to add before
// any of them is fed.
constexpr int32_t kFirst = ug_logic_gate::PN_FIRST_INPUT;

TEST(LogicGate, ListsItsPlugsInOrder) {
  ug_logic_XOR gate;
  expect_plug_rows(
      gate, {{"Output", DR_OUT, DT_FSAMPLE, "", "", 0, ""},
             {"Input", DR_IN, DT_FSAMPLE, "", "", IO_POLYPHONIC_INPUT | IO_AUTODUPLICATE | IO_TEMPLATE, ""}});
}

// The output before and after sample 100, where the inputs marked in on rise from 0 V to 5 V.
template <class G>
std::pair<float, float> gate_output(std::vector<bool> on) {
  // One input plug is added per entry of on, so the size of the vector alone decides how many
  // inputs the gate combines.
  ModuleRig<G> rig(extra_plugs{static_cast<int32_t>(on.size())});
  // Each stream captures its own copy of on and i, so it stays valid whenever the rig calls it.
  for (size_t i = 0; i < on.size(); ++i)
    rig.stream(kFirst + static_cast<int32_t>(i), [=](uint32_t t) { return on[i] && t >= 100 ? kHigh : 0.0f; });
  rig.render(200);
  // Sample 99 is the last one before the rise, while 150 lies well past it and inside the 200
  // rendered samples.
  return {rig.out()[99], rig.out()[150]};
}

// The gates are different classes, so a row holds a plain pointer to the matching gate_output
// instance. That lets one table and one test body serve them all.
struct gate_case {
  const char* name;
  std::pair<float, float> (*run)(std::vector<bool>);
  std::vector<bool> on;
  float output;  // after sample 100
};

class LogicGateFunction : public testing::TestWithParam<gate_case> {};

TEST_P(LogicGateFunction, CombinesTheInputLevels) {
  const gate_case& c = GetParam();
  const auto [before, after] = c.run(c.on);
  // Before any level has changed, every gate holds 0 V.
  EXPECT_EQ(before, 0.0f);
  EXPECT_EQ(after, c.output);
}

// The last row is the odd one: NOR of two low inputs would be high, but no input ever crosses its
// threshold, so the output stays at the 0 V it began with. The XOR rows show one high input giving
// 5 V and two high inputs giving 0 V.
INSTANTIATE_TEST_SUITE_P(
    Gates, LogicGateFunction,
    testing::Values(gate_case{"and_all_on", gate_output<ug_logic_AND>, {true, true, true}, kHigh},
                    gate_case{"and_one_off", gate_output<ug_logic_AND>, {true, false, true}, 0.0f},
                    gate_case{"or_one_on", gate_output<ug_logic_OR>, {false, true}, kHigh},
                    gate_case{"xor_one_on", gate_output<ug_logic_XOR>, {false, false, true}, kHigh},
                    gate_case{"xor_two_of_three_on", gate_output<ug_logic_XOR>, {true, false, true}, 0.0f},
                    gate_case{"nand_one_off", gate_output<ug_logic_NAND>, {true, false}, kHigh},
                    gate_case{"nand_all_on", gate_output<ug_logic_NAND>, {true, true}, 0.0f},
                    gate_case{"nor_one_on", gate_output<ug_logic_NOR>, {false, true}, 0.0f},
                    // A level that does not change leaves the output where it started.
                    gate_case{"nor_none_on_keeps_its_start", gate_output<ug_logic_NOR>, {false, false}, 0.0f}),
    case_name());

// Both inputs cross at sample 130. Two separate updates would show up as a second entry in
// states(), even if the samples looked the same.
TEST(LogicGate, InputsRisingAtOneSampleGiveOneChangeAtThatSample) {
  ModuleRig<ug_logic_AND> rig(extra_plugs{2});
  for (int32_t i = 0; i < 2; ++i) rig.stream(kFirst + i, [](uint32_t t) { return t >= 130 ? kHigh : 0.0f; });
  rig.render(300);
  EXPECT_EQ(rig.changes(), (std::vector<uint32_t>{130}));
  const auto states = rig.states();
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].time, 130u);
  EXPECT_EQ(states[0].state, ST_ONE_OFF);
}

// The OR goes high at 50 through the first input. The second one rising at 120 leaves the result
// high, so neither a sample change nor a state message may follow.
TEST(LogicGate, ALevelChangeThatKeepsTheFunctionSendsNothing) {
  ModuleRig<ug_logic_OR> rig(extra_plugs{2});
  rig.stream(kFirst, [](uint32_t t) { return t >= 50 ? kHigh : 0.0f; });
  rig.stream(kFirst + 1, [](uint32_t t) { return t >= 120 ? kHigh : 0.0f; });
  rig.render(300);
  EXPECT_EQ(rig.changes(), (std::vector<uint32_t>{50}));
  EXPECT_EQ(rig.states().size(), 1u);
  EXPECT_EQ(rig.out()[299], kHigh);
}

// With the second input held high, the NAND is simply the inverse of the first. At sample 999 the
// wave is low (999 % 200 = 199), so the output is high, and from 1000 both inputs are high and it
// drops.
TEST(LogicGate, ScansWhileAnInputStreamsAndSleepsOneBlockAfterItsLastChange) {
  ModuleRig<ug_logic_NAND> rig(extra_plugs{2});
  rig.stream(kFirst, [](uint32_t t) { return t % 200 < 100 ? kHigh : 0.0f; });
  rig.set(kFirst + 1, kHigh);
  rig.render_to(1000);
  EXPECT_TRUE(rig.running());
  rig.stop(kFirst, kHigh);  // at 1000: the function falls to 0 V there
  rig.render_to(1000 + kEngineBlockSize - 1);
  EXPECT_TRUE(rig.running());
  rig.render_to(1000 + 2 * kEngineBlockSize + 1);
  EXPECT_FALSE(rig.running());
  EXPECT_EQ(rig.out()[999], kHigh);
  EXPECT_EQ(rig.out()[1000], 0.0f);
  EXPECT_EQ(rig.out().back(), 0.0f);
  // A static input's change wakes it at its sample.
  rig.set(kFirst + 1, 0.0f);
  // render() counts from the current position while render_to() takes an absolute sample, so these
  // ten samples begin exactly where the input was changed.
  rig.render(10);
  EXPECT_EQ(rig.out().back(), kHigh);
  EXPECT_EQ(rig.changes().back(), 1000u + 2 * kEngineBlockSize + 1);
}

// One NaN arrives while the level is high (60) and one while it is low (80), so neither direction
// may flip. The real fall at 70 must still be seen after the first NaN.
TEST(LogicGate, ANotANumberChangesNoLevel) {
  ModuleRig<ug_logic_OR> rig(extra_plugs{1});
  rig.stream(kFirst, [](uint32_t t) {
    if (t == 60 || t == 80) return std::numeric_limits<float>::quiet_NaN();
    return t >= 50 && t < 70 ? kHigh : 0.0f;
  });
  rig.render(100);
  EXPECT_EQ(rig.changes(), (std::vector<uint32_t>{50, 70}));
}

// One flagged input is enough here, and it need not be the first.
TEST(LogicGate, AnInputFromTheVoicesNoteSourceMakesItPolyphonic) {
  ModuleRig<ug_logic_AND> rig(extra_plugs{2});
  EXPECT_FALSE(rig.module().has_polyphony_input());
  rig.module().get_plug(kFirst + 1)->flags |= PF_FROM_NOTE_SOURCE;
  EXPECT_TRUE(rig.module().has_polyphony_input());
}

using N = ug_logic_not;

TEST(NotGate, InvertsASquareWaveAtTheFirstSamplePastEachThreshold) {
  ModuleRig<N> rig;
  rig.stream(N::PN_SIGNAL_IN, [](uint32_t t) { return t % 100 < 50 ? 0.5f : -0.5f; });
  rig.render(300);
  EXPECT_EQ(rig.out()[10], 0.0f);
  EXPECT_EQ(rig.out()[60], kHigh);
  EXPECT_EQ(rig.changes(), (std::vector<uint32_t>{50, 100, 150, 200, 250}));
  // One one-off change per flip, the first one at the first sample; never the input's own state.
  std::vector<uint32_t> sent;
  for (const auto& s : rig.states()) {
    EXPECT_EQ(s.state, ST_ONE_OFF);
    sent.push_back(s.time);
  }
  // Sample 0 is listed here but not in changes(): the input starts on, so the output stays at 0 V,
  // yet its state is still announced once.
  EXPECT_EQ(sent, (std::vector<uint32_t>{0, 50, 100, 150, 200, 250}));
}

// The first 100 samples switch the gate on, giving 0 V out. The later dips to 1.7 V must not count
// as off, which a single threshold between the two levels would get wrong.
TEST(NotGate, AnInputBetweenTheThresholdsKeepsTheOutput) {
  ModuleRig<N> rig;
  rig.stream(N::PN_SIGNAL_IN, [](uint32_t t) {
    if (t < 100) return 0.4f;          // on: 0 V out
    return t % 7 < 3 ? 0.17f : 0.33f;  // 1.7 V ... 3.3 V
  });
  rig.render(400);
  EXPECT_TRUE(rig.changes().empty());
  EXPECT_EQ(rig.out()[399], 0.0f);
}

// The input at 0 V gives a high output, and the only change listed is at 200, so the output was
// already high from the first sample. The change at 200 restarts the one-block wait, so the gate
// is still awake at the first check and asleep a block later.
TEST(NotGate, AStaticInputFlipsAtItsChangeAndTheGateSleepsAfterOneBlock) {
  ModuleRig<N> rig;
  rig.set(N::PN_SIGNAL_IN, 0.0f);
  rig.render_to(200);
  EXPECT_FALSE(rig.running());
  EXPECT_EQ(rig.out()[199], kHigh);
  rig.set(N::PN_SIGNAL_IN, 0.6f);
  rig.render_to(200 + kEngineBlockSize + 1);
  EXPECT_TRUE(rig.running());
  rig.render_to(200 + 2 * kEngineBlockSize + 1);
  EXPECT_FALSE(rig.running());
  EXPECT_EQ(rig.changes(), (std::vector<uint32_t>{200}));
  EXPECT_EQ(rig.out().back(), 0.0f);
  ASSERT_FALSE(rig.states().empty());
  EXPECT_EQ(rig.states().back().time, 200u);
}

}  // namespace

}  // namespace logic_gate_test
