// The bars the sequencer documents build for their twin, read back through the cursor that plays
// them: notes, slides and modulation of a step pattern, the rows and accent of a drum pattern,
// the bar lengths, events that fall due together, and the hand-over of the bars to render.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "controls/drum_seq.h"
#include "controls/step_seq2.h"
#include "modules/control/midi_bar.h"
#include "modules/control/ug_step_sequencer.h"

namespace sequencer_bar_test {

namespace {

using Played = std::vector<std::pair<int32_t, uint32_t>>;  // tick, message

// Every event of the bar at the tick the reader sends it, over the bar and a few ticks past it.
Played play(const MidiBar& bar) {
  MidiBarReader reader;
  reader.Start(&bar);
  Played played;
  // The loop runs four ticks past the bar's length because a slid last step ends at the length
  // itself: a 13-tick bar sends its last off at tick 13, which a loop stopping at the length would
  // miss.
  for (int32_t tick = 0; tick < bar.length + 4; ++tick)
    reader.Tick([&](int32_t message) { played.emplace_back(tick, static_cast<uint32_t>(message)); });
  return played;
}

// The status sits in the low byte, the pitch in the second and the velocity in the third, so
// on(48) is 0x90 + 0x3000 + 0x640000 = 0x643090.
uint32_t on(int32_t pitch, int32_t velocity = 100) {
  return 0x90u | static_cast<uint32_t>(pitch) << 8 | static_cast<uint32_t>(velocity) << 16;
}
// Taking 0x10 away turns the status 0x90 into 0x80 without a borrow, so pitch and velocity stay:
// off(48) is 0x643080.
uint32_t off(int32_t pitch, int32_t velocity = 100) { return on(pitch, velocity) - 0x10u; }
// Status 0xB0 with controller 1 in the second byte; the value goes in the third, so 64 gives
// 0x4001B0.
uint32_t modulation(int32_t value) { return 0x01B0u | static_cast<uint32_t>(value) << 16; }

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct StepBarCase {
  const char* name;
  std::vector<step_record> steps;
  int32_t length;
  Played played;
};

class StepBars : public ::testing::TestWithParam<StepBarCase> {};

TEST_P(StepBars, BuildThePatternAsItPlays) {
  CStepSeq2 sequencer;
  const StepBarCase& c = GetParam();
  sequencer.SetPatternStepCount(3, static_cast<int32_t>(c.steps.size()));
  for (size_t s = 0; s < c.steps.size(); ++s) sequencer.SetStep(3, static_cast<int>(s), c.steps[s]);
  MidiBar bar;
  sequencer.BuildPatternMidi(3, bar);
  EXPECT_EQ(bar.length, c.length);
  EXPECT_EQ(play(bar), c.played);
}

step_record step(int32_t note, bool slide = false, int32_t mod = 0, int32_t velocity = 100) {
  return {note, velocity, 1, mod, slide};
}

// A step lasts 6 ticks and a plain note ends one tick before the next step, so step 0 sounds from
// 0 to 5. A slid note runs on into the next step: the same pitch gets no second on, another pitch
// starts before the old one ends, both at tick 6. A slid last step makes the bar one tick longer,
// 2 * 6 + 1 = 13. Modulation is sent at tick 0 and then where it changes, and values are held to
// 0..127, so 300 plays as 127 and velocity -5 as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepBars,
    ::testing::Values(StepBarCase{"SlidSameNoteSoundsOn",
                                  {step(48, true), step(48), step(48)},
                                  18,
                                  {{0, modulation(0)}, {0, on(48)}, {11, off(48)}, {12, on(48)}, {17, off(48)}}},
                      StepBarCase{"SlideToAnotherNoteOverlaps",
                                  {step(48, true), step(50)},
                                  12,
                                  {{0, modulation(0)}, {0, on(48)}, {6, on(50)}, {6, off(48)}, {11, off(50)}}},
                      StepBarCase{"LastStepSlidEndsPastTheBar",
                                  {step(48), step(52, true)},
                                  13,
                                  {{0, modulation(0)}, {0, on(48)}, {5, off(48)}, {6, on(52)}, {13, off(52)}}},
                      StepBarCase{"RestEndsAHeldNote",
                                  {step(48, true), step(-1)},
                                  12,
                                  {{0, modulation(0)}, {0, on(48)}, {6, off(48)}}},
                      StepBarCase{"ModulationOnlyWhereItChanges",
                                  {step(-1), step(-1), step(-1, false, 64), step(-1, false, 64)},
                                  24,
                                  {{0, modulation(0)}, {12, modulation(64)}}},
                      StepBarCase{"BytesOutsideTheRangeAreHeldWithinIt",
                                  {step(60, false, 300, -5)},
                                  6,
                                  {{0, modulation(127)}, {0, on(60, 0)}, {5, off(60, 0)}}}),
    [](const ::testing::TestParamInfo<StepBarCase>& param) { return param.param.name; });

TEST(StepBarLength, SixteenStepsEndingInASlideLastNinetySevenTicks) {
  CStepSeq2 sequencer;
  step_record last = sequencer.GetStep(1, 15);
  // Changing just the slide of the default step keeps its note 48, which is the off expected at
  // tick 97, one past 16 * 6 = 96.
  last.slide = true;
  sequencer.SetStep(1, 15, last);
  MidiBar bar;
  sequencer.BuildPatternMidi(1, bar);
  EXPECT_EQ(bar.length, 97);
  // An empty list has no back(), so the test must stop here instead of reading it.
  ASSERT_FALSE(play(bar).empty());
  EXPECT_EQ(play(bar).back(), (std::pair<int32_t, uint32_t>{97, off(48)}));
}

TEST(DrumBars, RowsPlayWithTheAccentAndEndOneTickLater) {
  CDrumSeq drums;
  // Bit 0 makes no note of its own: it raises the velocity of the step's other rows from 90 to
  // 110. Bits 1 and 11 give the notes 35 and 42.
  drums.SetRowMask(1, 0, 0x1 | 0x2 | 0x800);  // accent, kick, closed hi-hat
  drums.SetRowMask(1, 1, 0x4 | 0xFFFE0000u);  // snare, and bits with no row
  // A new drum sequencer already has hits in its patterns, so the remaining steps are emptied to
  // keep them out of the expected list.
  for (int s = 2; s < 16; ++s) drums.SetRowMask(1, s, 0);
  MidiBar bar;
  drums.BuildPatternMidi(1, bar);
  EXPECT_EQ(bar.length, 96);
  const Played expected{{0, on(35, 110)},  {0, on(42, 110)}, {1, off(35, 110)},
                        {1, off(42, 110)}, {6, on(38, 90)},  {7, off(38, 90)}};
  EXPECT_EQ(play(bar), expected);
}

TEST(DrumBars, AFullPatternFitsTheBar) {
  CDrumSeq drums;
  drums.SetPatternStepCount(1, 32);
  for (int s = 0; s < 32; ++s) drums.SetRowMask(1, s, CDrumSeq::kRowBits);
  MidiBar bar;
  drums.BuildPatternMidi(1, bar);
  // Of the 17 rows the accent is silent, which leaves 16 notes a step: 32 steps * 16 notes * 2
  // events = 1024, filling the bar exactly. The last off is at 31 * 6 + 1 = 187.
  EXPECT_EQ(bar.size(), MidiBar::kCapacity);
  EXPECT_EQ(play(bar).back(), (std::pair<int32_t, uint32_t>{31 * 6 + 1, off(75, 110)}));
}

TEST(SequencerBars, NoPatternIsAnEmptyBarOfSixTicks) {
  CStepSeq2 steps;
  CDrumSeq drums;
  // The casts give both pointers one type, which the braced list needs to compile.
  for (CPattSeq* sequencer : {static_cast<CPattSeq*>(&steps), static_cast<CPattSeq*>(&drums)}) {
    // The two numbers just outside the patterns 0 to 31.
    for (int pattern : {-1, 32}) {
      MidiBar bar;
      sequencer->BuildPatternMidi(pattern, bar);
      EXPECT_EQ(bar.length, 6);
      EXPECT_EQ(bar.size(), 0);
    }
  }
}

TEST(MidiBarReader, SendsEventsDueTogetherAtOneTickAndStopsAtTheEnd) {
  MidiBar bar;
  bar.length = 4;
  ASSERT_TRUE(bar.AddAt(0, 1));
  ASSERT_TRUE(bar.AddAt(2, 2));
  ASSERT_TRUE(bar.AddAt(2, 3));
  ASSERT_TRUE(bar.AddAt(3, 4));
  // Events are kept in time order because the reader only moves forward; the refused one leaves
  // the four before it untouched.
  EXPECT_FALSE(bar.AddAt(1, 5)) << "an event before the last one";
  EXPECT_EQ(play(bar), (Played{{0, 1}, {2, 2}, {2, 3}, {3, 4}}));
  MidiBarReader reader;
  EXPECT_FALSE(reader.HasEvent());
  reader.Start(&bar);
  // Four calls cover ticks 0 to 3, and the last event is due at 3.
  for (int i = 0; i < 4; ++i) reader.Tick([](int32_t) {});
  EXPECT_FALSE(reader.HasEvent());
}

}  // namespace

namespace {

// The copy render plays is never the one being filled, and render takes the newest one offered.
TEST(SequencerHandover, RenderTakesTheNewestCopyAndNeverTheOneBeingFilled) {
  sequencer_handover handover;
  EXPECT_FALSE(handover.take());
  // Later rounds start from the state the round before left, not from a fresh hand-over.
  for (int32_t round = 0; round < 5; ++round) {
    handover.to_fill().current_pattern = 10 + round;
    handover.publish();
    // A second publish before any take replaces the first, so render sees 20 + round and the 10 +
    // round copy is passed over.
    handover.to_fill().current_pattern = 20 + round;
    handover.publish();
    EXPECT_NE(&handover.to_fill(), &handover.playing());
    ASSERT_TRUE(handover.take());
    EXPECT_EQ(handover.playing().current_pattern, 20 + round);
    // One publish is taken once; without a new one there is nothing more to take.
    EXPECT_FALSE(handover.take());
    EXPECT_NE(&handover.to_fill(), &handover.playing());
  }
}

}  // namespace

}  // namespace sequencer_bar_test
