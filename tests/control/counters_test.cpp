// Logic levels with hysteresis and the clocked logic modules built on them: counters and the shift
// register act at the exact sample where an input crosses its threshold, driven through the engine
// by streaming pulses and by one-off changes.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "modules/control/logic_level.h"
#include "modules/control/ug_logic_bin_count.h"
#include "modules/control/ug_logic_counter.h"
#include "modules/control/ug_logic_decade.h"
#include "modules/control/ug_logic_shift.h"
#include "tests/control/module_rig.h"
#include "tests/support/plug_rows.h"

namespace counters_test {

namespace {

constexpr float kHigh = 0.5f;

// High (5 V) for width samples from first, then every period samples again.
std::function<float(uint32_t)> pulses(uint32_t first, uint32_t period, uint32_t width = 3) {
  return [=](uint32_t t) { return t >= first && (t - first) % period < width ? kHigh : 0.0f; };
}

std::vector<expected_plug_row> outputs(const char* prefix, int32_t count) {
  static std::deque<std::string> names;  // the rows keep pointers to the texts
  std::vector<expected_plug_row> rows;
  for (int32_t k = 0; k < count; ++k) {
    names.push_back(prefix + std::to_string(k));
    rows.push_back({names.back().c_str(), DR_OUT, DT_FSAMPLE, "", "", 0, ""});
  }
  return rows;
}

std::vector<expected_plug_row> operator+(std::vector<expected_plug_row> a,
                                         const std::vector<expected_plug_row>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

expected_plug_row logic_input(const char* name) {
  return {name, DR_IN, DT_FSAMPLE, "", "", IO_POLYPHONIC_INPUT, ""};
}

TEST(ClockedLogic, ListsItsPlugsInOrder) {
  ug_logic_Bin_Count binary;
  expect_plug_rows(binary, std::vector{logic_input("Clock"), logic_input("Reset")} + outputs("B", 8));
  ug_logic_counter step;
  expect_plug_rows(
      step,
      {logic_input("Clock"), logic_input("Reset"), {"Out", DR_OUT, DT_FSAMPLE, "", "", IO_AUTODUPLICATE, ""}});
  ug_logic_decade decade;
  expect_plug_rows(decade, std::vector{logic_input("Clock"), logic_input("Reset")} + outputs("B", 10));
  ug_logic_shift shift;
  expect_plug_rows(
      shift, std::vector{logic_input("Clock"), logic_input("Input"), logic_input("Reset")} + outputs("B", 10));
}

struct level_case {
  const char* name;
  float sample;
  bool level_before;
  bool level_after;
};

class LogicLevel : public testing::TestWithParam<level_case> {};

TEST_P(LogicLevel, TurnsOnAbove333mVTimesTenAndOffBelow167) {
  const level_case& c = GetParam();
  bool level = c.level_before;
  EXPECT_EQ(logic_level_with_hysteresis(c.sample, level), c.level_after != c.level_before);
  EXPECT_EQ(level, c.level_after);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, LogicLevel,
    testing::Values(level_case{"off_stays_off_at_exactly_a_third", 1.0f / 3.0f, false, false},
                    level_case{"off_turns_on_just_above_a_third", std::nextafter(1.0f / 3.0f, 1.0f), false, true},
                    level_case{"on_stays_on_at_exactly_a_sixth", 1.0f / 6.0f, true, true},
                    level_case{"on_turns_off_just_below_a_sixth", std::nextafter(1.0f / 6.0f, 0.0f), true, false},
                    level_case{"off_stays_off_between", 0.25f, false, false},
                    level_case{"on_stays_on_between", 0.25f, true, true},
                    level_case{"nan_keeps_off", std::numeric_limits<float>::quiet_NaN(), false, false},
                    level_case{"nan_keeps_on", std::numeric_limits<float>::quiet_NaN(), true, true},
                    level_case{"minus_5V_turns_off", -0.5f, true, false}),
    case_name());

using B = ug_logic_Bin_Count;

TEST(ClockedLogic, ASlowInputChangesLevelOnlyPastItsThresholds) {
  ModuleRig<B> rig;
  // Up to 3 V and back to 2 V: nothing; then past 3.34 V (on at 400) and down to 1.7 V: still on;
  // then below 1.66 V (off at 700) and up again to 3.4 V (on at 900).
  rig.stream(B::PN_CLOCK, [](uint32_t t) {
    if (t < 100) return 0.2f + 0.001f * static_cast<float>(t);        // 2 V to 3 V
    if (t < 200) return 0.3f - 0.001f * static_cast<float>(t - 100);  // back to 2 V
    if (t < 400) return 0.3f;
    if (t < 600) return 0.334f;
    if (t < 700) return 0.17f;
    if (t < 900) return 0.166f;
    return 0.34f;
  });
  rig.render(1000);
  EXPECT_EQ(rig.changes(0), (std::vector<uint32_t>{400, 900})) << "B0 counts the rising edges";
  EXPECT_EQ(rig.changes(1), (std::vector<uint32_t>{900}));
}

TEST(ClockedLogic, EachEdgeTakesEffectAtItsSampleWithOneOffChanges) {
  ModuleRig<B> rig;
  rig.stream(B::PN_CLOCK, pulses(37, 50));
  rig.render(300);
  // Edges at 37, 87, ..., 287: the count 1 ... 6 in binary.
  EXPECT_EQ(rig.changes(0), (std::vector<uint32_t>{37, 87, 137, 187, 237, 287}));
  EXPECT_EQ(rig.changes(1), (std::vector<uint32_t>{87, 187, 287}));
  EXPECT_EQ(rig.changes(2), (std::vector<uint32_t>{187}));
  EXPECT_EQ(rig.out(2)[186], 0.0f);
  EXPECT_EQ(rig.out(2)[187], kHigh);
  std::vector<uint32_t> sent;
  for (const auto& s : rig.states(0)) {
    EXPECT_EQ(s.state, ST_ONE_OFF);
    sent.push_back(s.time);
  }
  EXPECT_EQ(sent, rig.changes(0));
}

TEST(ClockedLogic, TheBinaryCounterShowsTheLowEightBitsAndLowersAllAtOnceAt256) {
  ModuleRig<B> rig;
  rig.stream(B::PN_CLOCK, pulses(5, 10));
  const uint32_t edge255 = 5 + 254 * 10, edge256 = 5 + 255 * 10;
  rig.render_to(edge256 + 5);
  for (size_t k = 0; k < 8; ++k) {
    EXPECT_EQ(rig.out(k)[edge256 - 1], kHigh) << k;
    EXPECT_EQ(rig.out(k)[edge256], 0.0f) << k;
    EXPECT_EQ(rig.changes(k).back(), edge256) << k;
  }
  EXPECT_EQ(rig.out(0)[edge255 - 1], 0.0f);
  EXPECT_EQ(rig.out(0)[edge255], kHigh);
}

// A counter with its clock and reset driven by one-off changes at chosen samples.
template <class M>
struct ClockedRig : ModuleRig<M> {
  using ModuleRig<M>::ModuleRig;
  // Sets the input to level at time t.
  void at(uint32_t t, int32_t plug, float level) {
    this->render_to(t);
    this->set(plug, level);
  }
  // A rising edge at t, falling 5 samples later.
  void edge(uint32_t t, int32_t plug = M::PN_CLOCK) {
    at(t, plug, kHigh);
    at(t + 5, plug, 0.0f);
  }
};

TEST(ClockedLogic, ResetHoldsTheCountAtZeroUntilItFalls) {
  ClockedRig<B> rig;
  rig.edge(100);
  rig.edge(200);
  rig.at(300, B::PN_RESET, kHigh);
  rig.edge(400);                   // ignored
  rig.at(500, B::PN_RESET, 0.2f);  // 2 V: still high
  rig.edge(600);                   // ignored
  rig.at(700, B::PN_RESET, 0.16f);
  rig.edge(800);
  rig.render_to(1100);
  EXPECT_EQ(rig.changes(0), (std::vector<uint32_t>{100, 200, 800}));
  EXPECT_EQ(rig.changes(1), (std::vector<uint32_t>{200, 300}));
  // With static inputs the module sleeps once its outputs have settled.
  EXPECT_FALSE(rig.running());
}

TEST(ClockedLogic, AClockBetweenTheThresholdsMakesNoEdges) {
  ModuleRig<B> rig;
  rig.stream(B::PN_CLOCK, [](uint32_t t) { return 0.2f + 0.1f * std::sin(0.05f * static_cast<float>(t)); });
  rig.render(1000);
  EXPECT_TRUE(rig.changes(0).empty());
}

TEST(ClockedLogic, AStreamingInputThatStopsHighIsActedOnAtTheStop) {
  ModuleRig<B> rig;
  rig.stream(B::PN_CLOCK, [](uint32_t) { return 0.0f; });
  rig.render_to(250);
  rig.stop(B::PN_CLOCK, kHigh);
  rig.render_to(500);
  EXPECT_EQ(rig.changes(0), (std::vector<uint32_t>{250}));
  EXPECT_FALSE(rig.running());
}

using S = ug_logic_counter;

TEST(ClockedLogic, TheStepCounterRunsThroughItsWiredOutputsAndNeverReachesTheSpare) {
  // Three wired "Out" plugs and the document's spare.
  ModuleRig<S> rig(extra_plugs{3, S::PN_OUT});
  rig.stream(S::PN_CLOCK, pulses(50, 100));
  rig.render(500);
  EXPECT_EQ(rig.module().steps(), 3);
  // High output after each edge at 50, 150, 250, 350, 450: Out 2, 3, 1, 2, 3.
  for (const auto& [t, high] :
       std::vector<std::pair<uint32_t, size_t>>{{0, 0}, {60, 1}, {160, 2}, {260, 0}, {360, 1}}) {
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(rig.out(k)[t], k == high ? kHigh : 0.0f) << t << " " << k;
  }
  EXPECT_TRUE(rig.changes(3).empty());
}

TEST(ClockedLogic, AStepCounterWithoutAWiredOutputStaysOnItsFirst) {
  ModuleRig<S> rig;  // only the spare
  rig.stream(S::PN_CLOCK, pulses(10, 20));
  rig.render(200);
  EXPECT_EQ(rig.module().steps(), 0);
  EXPECT_EQ(rig.out(0)[199], kHigh);
}

TEST(ClockedLogic, TenEdgesReturnTheDecadeCounterToB0) {
  ModuleRig<ug_logic_decade> rig;
  rig.stream(ug_logic_decade::PN_CLOCK, pulses(20, 30));
  rig.render(20 + 9 * 30 + 10);
  EXPECT_EQ(rig.out(9)[20 + 9 * 30 - 1], kHigh);
  EXPECT_EQ(rig.out(0)[20 + 9 * 30 - 1], 0.0f);
  EXPECT_EQ(rig.out(0)[20 + 9 * 30], kHigh);
  EXPECT_EQ(rig.out(9)[20 + 9 * 30], 0.0f);
}

using R = ug_logic_shift;

// The register's outputs at sample t as bits.
uint32_t register_at(const ModuleRig<R>& rig, uint32_t t) {
  uint32_t bits = 0;
  for (size_t k = 0; k < 10; ++k)
    if (rig.out(k)[t] == kHigh) bits |= 1u << k;
  return bits;
}

TEST(ClockedLogic, TheShiftRegisterShiftsTheDataLevelInAtEachEdge) {
  ClockedRig<R> rig;
  rig.at(50, R::PN_INPUT, kHigh);
  rig.edge(100);
  rig.at(150, R::PN_INPUT, 0.0f);
  rig.edge(200);
  rig.edge(300);
  rig.render_to(400);
  EXPECT_EQ(register_at(rig, 99), 0u);
  EXPECT_EQ(register_at(rig, 100), 0b1u);
  EXPECT_EQ(register_at(rig, 200), 0b10u);
  EXPECT_EQ(register_at(rig, 399), 0b100u) << "B0 low, B1 low, B2 high";
}

TEST(ClockedLogic, ResetClockAndDataAtOneSampleLeaveJustTheDataLevel) {
  ModuleRig<R> rig;
  rig.stream(R::PN_CLOCK, pulses(10, 20));
  rig.stream(R::PN_INPUT, [](uint32_t) { return kHigh; });
  // Reset and data rise with the clock's sixth edge, in one evaluation.
  rig.stream(R::PN_RESET, pulses(110, 1000, 5));
  rig.render(200);
  EXPECT_EQ(register_at(rig, 109), 0b11111u);
  EXPECT_EQ(register_at(rig, 110), 0b1u);
  EXPECT_EQ(register_at(rig, 130), 0b11u) << "the reset does not hold the clock";
}

}  // namespace

}  // namespace counters_test
