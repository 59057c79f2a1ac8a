// "Voltage To List" through the engine: selection by rounding for static inputs, the band that
// keeps a streaming input from chattering, and the item values it sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/control/ug_voltage_to_enum.h"
#include "tests/control/module_rig.h"
#include "tests/support/plug_rows.h"

namespace voltage_to_enum_test {

namespace {

using V = ug_voltage_to_enum;

TEST(VoltageToList, ListsItsPlugsInOrder) {
  ug_voltage_to_enum module;
  expect_plug_rows(module, {{"Signal in", DR_IN, DT_FSAMPLE, "0", "", IO_NEVER_POLYPHONIC, "Input signal"},
                            {"List Out", DR_OUT, DT_ENUM, "0", "", 0, ""}});
}

// The values sent on "List Out".
std::vector<int32_t> sent(const ModuleRig<V>& rig) {
  std::vector<int32_t> values;
  for (const auto& s : rig.states()) values.push_back(s.value);
  return values;
}

struct select_case {
  const char* name;
  std::vector<int16_t> items;
  float input;
  std::vector<int32_t> sent;
};

class VoltageToListSelect : public testing::TestWithParam<select_case> {};

TEST_P(VoltageToListSelect, RoundsAStaticInputToAnItem) {
  const select_case& c = GetParam();
  ModuleRig<V> rig;
  rig.module().set_items(c.items);
  rig.set(V::PN_SIGNAL_IN, c.input);
  rig.render(2 * kEngineBlockSize);
  EXPECT_EQ(sent(rig), c.sent);
  EXPECT_FALSE(rig.running());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, VoltageToListSelect,
    testing::Values(select_case{"six_volts_of_five_items", {0, 1, 2, 3, 4}, 0.6f, {2}},
                    select_case{"eight_and_three_quarter_volts_round_up", {0, 1, 2, 3, 4}, 0.875f, {4}},
                    select_case{"minus_five_volts", {10, 11, 12}, -0.5f, {10}},
                    select_case{"above_full_scale", {10, 11, 12}, 1.7f, {12}},
                    // Item 0 holds 0, the value the output starts with: nothing to send.
                    select_case{"zero_volts_item_zero", {0, 1, 2}, 0.0f, {}},
                    select_case{"explicit_values", {3, 7}, 0.9f, {7}},
                    select_case{"one_item_any_voltage", {5}, 0.9f, {5}},
                    select_case{"no_item_sends_nothing", {}, 0.9f, {}}),
    case_name());

TEST(VoltageToList, OneOffStepsSelectByRoundingWhateverTheBand) {
  ModuleRig<V> rig;
  rig.module().set_items({0, 1, 2, 3, 4});
  for (float v : {0.1f, 0.2f, 0.1f, 0.4f, 0.35f, 0.36f}) {
    rig.set(V::PN_SIGNAL_IN, v);
    rig.render(50);
  }
  // 0.4 and 0.8 steps round to 0 and 1; 0.4 to 0; 1.6 to 2; 1.4 to 1; 1.44 still 1.
  EXPECT_EQ(sent(rig), (std::vector<int32_t>{1, 0, 2, 1}));
}

TEST(VoltageToList, AStreamingInputMovesOnlyPastTheBandAndReachesEveryItem) {
  ModuleRig<V> rig;
  rig.module().set_items({0, 1, 2, 3, 4});
  // Up from 0 V to 10 V in 1000 samples, then down again, with noise of 0.04 steps on top.
  rig.stream(V::PN_SIGNAL_IN, [](uint32_t t) {
    const float ramp = t < 1000 ? 0.001f * static_cast<float>(t) : 2.0f - 0.001f * static_cast<float>(t);
    return ramp + (t % 2 ? 0.05f : -0.05f) * 0.2f;
  });
  rig.render(2000);
  EXPECT_EQ(sent(rig), (std::vector<int32_t>{1, 2, 3, 4, 3, 2, 1, 0}));
  // Each change lies past the half step by the band's sixth of a step, less the noise.
  const auto states = rig.states();
  for (size_t k = 0; k < states.size(); ++k) {
    const double steps = states[k].time < 1000 ? 0.004 * states[k].time : 8.0 - 0.004 * states[k].time;
    const double half = k < 4 ? k + 0.5 : 7 - static_cast<double>(k) + 0.5;
    EXPECT_NEAR(steps, half + (k < 4 ? 1.0 / 6 : -1.0 / 6), 0.05) << k;
  }
}

TEST(VoltageToList, NeighboursOfOneValueSendNothingBetweenThem) {
  ModuleRig<V> rig;
  rig.module().set_items({4, 9, 9, 2});
  rig.set(V::PN_SIGNAL_IN, 1.0f / 3.0f);  // item 1
  rig.render(50);
  const float lower = rig.module().lower_bound(), upper = rig.module().upper_bound();
  rig.set(V::PN_SIGNAL_IN, 2.0f / 3.0f);  // item 2: the same value
  rig.render(50);
  rig.set(V::PN_SIGNAL_IN, 1.0f);
  rig.render(50);
  EXPECT_EQ(sent(rig), (std::vector<int32_t>{9, 2}));
  EXPECT_NE(rig.module().lower_bound(), lower);
  rig.set(V::PN_SIGNAL_IN, 2.0f / 3.0f);
  rig.render(50);
  rig.set(V::PN_SIGNAL_IN, 1.0f / 3.0f);
  rig.render(50);
  EXPECT_EQ(sent(rig), (std::vector<int32_t>{9, 2, 9}));
  // The band stayed with item 2, where the value last changed.
  EXPECT_GT(rig.module().lower_bound(), lower);
  EXPECT_GT(rig.module().upper_bound(), upper);
}

}  // namespace

}  // namespace voltage_to_enum_test
