#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "modules/sound/eight_stage.h"
#include "tests/sound/filter_rig.h"

namespace eight_stage_test {

namespace {

using E = ug_8_stage;

TEST(EightStage, ListsItsPlugsInOrder) {
  E env;
  std::vector<expected_plug_row> rows = {{"Gate", DR_IN, DT_FSAMPLE, "1", "", IO_POLYPHONIC_INPUT,
                                          "Triggers the Attack phase when greater then 0 V "}};
  const char* rates[] = {"2", "5", "6", "3", "6", "6", "6", "6"};
  const char* levels[] = {"10", "6", "8", "2", "0", "0", "0", "0"};
  static std::vector<std::string> names;
  names.clear();
  for (int i = 0; i < 8; ++i) {
    names.push_back("Rate " + std::to_string(i));
    names.push_back("Level " + std::to_string(i));
  }
  for (int i = 0; i < 8; ++i) {
    rows.push_back({names[2 * i].c_str(), DR_IN, DT_FSAMPLE, rates[i], "", IO_POLYPHONIC_INPUT,
                    "Segment rate ( 0 - fastest, 10 - slowest )"});
    rows.push_back({names[2 * i + 1].c_str(), DR_IN, DT_FSAMPLE, levels[i], "", IO_POLYPHONIC_INPUT,
                    "End level    (0 - 10V)"});
  }
  rows.push_back({"Overall Level", DR_IN, DT_FSAMPLE, "10", "", IO_POLYPHONIC_INPUT,
                  "Controls the overall output level.  Handy for adding Velocity sensitivity"});
  rows.push_back({"Signal Out", DR_OUT, DT_FSAMPLE, "0", "", 0, ""});
  rows.push_back(
      {"Sus Seg", DR_IN, DT_ENUM, "2", "range 0,7", 0, "Which segment to 'hold' at until key is released"});
  rows.push_back({"End Seg", DR_IN, DT_ENUM, "4", "range 0,7", 0,
                  "Which segment to stop at, subsequent segments are ignored."});
  expect_plug_rows(env, rows);
}

// The defaults with the gate high from the start: up to 10 V, down to 6 V, up to 8 V and hold;
// once the gate falls, down to 2 V and then to 0 V, where the end segment stops.
TEST(EightStage, DefaultsPlayTheFiveSegmentsAroundTheSustain) {
  FilterRig<E> rig({E::PN_SIGNAL_OUT});
  rig.render(20000);
  const std::vector<float>& held = rig.output(E::PN_SIGNAL_OUT);
  EXPECT_NEAR(*std::max_element(held.begin(), held.end()), 1.0f, 1e-6f);
  const auto peak = std::max_element(held.begin(), held.end()) - held.begin();
  EXPECT_NEAR(*std::min_element(held.begin() + peak, held.end()), 0.6f, 1e-3f);
  EXPECT_FLOAT_EQ(held.back(), 0.8f);
  EXPECT_EQ(rig.sink(E::PN_SIGNAL_OUT).last_state, ST_STOP);

  rig.set(E::PN_GATE, 0.0f);
  rig.render(30000);
  const std::vector<float>& out = rig.output(E::PN_SIGNAL_OUT);
  // 2 V is reached after 0.6 of the scale at a 3 V rate (about 79 ms), then segment 4 falls.
  EXPECT_NEAR(*std::min_element(out.begin() + 20000, out.begin() + 20000 + 2300), 0.2f, 0.01f);
  EXPECT_NEAR(out[20000 + 2200], 0.2f, 0.01f);
  EXPECT_EQ(out.back(), 0.0f);
}

TEST(EightStage, SustainAndEndAtSegmentZeroHoldThroughTheRelease) {
  FilterRig<E> rig({E::PN_SIGNAL_OUT});
  rig.set(E::PN_SUS_SEG, 0);
  rig.set(E::PN_END_SEG, 0);
  rig.render(4000);
  EXPECT_FLOAT_EQ(rig.output(E::PN_SIGNAL_OUT).back(), 1.0f);
  rig.set(E::PN_GATE, 0.0f);
  rig.render(4000);
  const std::vector<float>& out = rig.output(E::PN_SIGNAL_OUT);
  EXPECT_TRUE(std::all_of(out.begin() + 4000, out.end(), [](float v) { return v == 1.0f; }));
}

// "End Seg" lowered below the segment that plays: the envelope stops at that segment's level and
// runs past no segment; a release then plays the new end segment.
TEST(EightStage, EndLoweredBelowThePlayingSegmentStopsThere) {
  FilterRig<E> rig({E::PN_SIGNAL_OUT});
  rig.render(9000);  // inside segment 2
  rig.set(E::PN_END_SEG, 1);
  rig.render(20000);
  EXPECT_FLOAT_EQ(rig.output(E::PN_SIGNAL_OUT).back(), 0.8f);
  rig.set(E::PN_GATE, 0.0f);
  rig.render(20000);
  EXPECT_FLOAT_EQ(rig.output(E::PN_SIGNAL_OUT).back(), 0.6f);
}

TEST(EightStage, ListValuesOutsideTheSegmentsStayInside) {
  FilterRig<E> rig({E::PN_SIGNAL_OUT});
  rig.set(E::PN_END_SEG, 40);
  rig.set(E::PN_SUS_SEG, 40);
  rig.render(2000);
  rig.set(E::PN_GATE, 0.0f);
  rig.render(200000);
  EXPECT_EQ(rig.filter().end_segment, E::kLastSegment);
  EXPECT_EQ(rig.output(E::PN_SIGNAL_OUT).back(), 0.0f);
}

}  // namespace

}  // namespace eight_stage_test
