// The sequencer documents' edit fields as parameters: found by name, read and set as text or
// normalised, editable only where the sequencer allows, and announced to their watchers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "controls/drum_seq.h"
#include "controls/step_seq2.h"
#include "core/parameter_sequencer.h"

namespace sequencer_fields_test {

namespace {

// Throws when the name is unknown, so a misspelt field fails its test with the name in the message
// instead of going on with a null pointer.
generic_parameter& field(CPattSeq& sequencer, const char* name) {
  generic_parameter* found = sequencer.FindParameter(name, false);
  if (!found) throw std::runtime_error(std::string("no field ") + name);
  return *found;
}

struct TextCase {
  const char* field;
  const char* text;
  const char* read_back;
};

class StepFieldTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(StepFieldTexts, ReadBackWhatWasSet) {
  CStepSeq2 sequencer;
  const TextCase& c = GetParam();
  field(sequencer, c.field).set_text(c.text);
  EXPECT_EQ(field(sequencer, c.field).get_text(), c.read_back);
}

// Notes are read as octave * 12 + semitone, ignoring case, leading spaces and trailing text. G11
// would be 139 and is held at 127, which reads G10; a text that is no note reads "***". Numbers
// are held to their range: StepNum stops at 15 because the pattern has 16 steps, and StepCount at
// 1. BPM rounds to one decimal, while Velocity and Mode drop the fraction, so 77.9 gives 77 and
// 0.5 gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, StepFieldTexts,
                         ::testing::Values(TextCase{"Note", "c#4", "C#4"}, TextCase{"Note", " C#4x ", "C#4"},
                                           TextCase{"Note", "H3", "***"}, TextCase{"Note", "G11", "G10"},
                                           TextCase{"Note", "#", "***"}, TextCase{"BPM", "99.96", "100.0"},
                                           TextCase{"Pattern", "40", "31"}, TextCase{"StepNum", "40", "15"},
                                           TextCase{"StepCount", "0", "1"}, TextCase{"Velocity", "77.9", "77"},
                                           TextCase{"Modulation", "12", "12"}, TextCase{"Mode", "1", "1"},
                                           TextCase{"Mode", "0.5", "0"}));

TEST(SequencerFields, NoteSetByTextIsTheStepsNote) {
  CStepSeq2 sequencer;
  field(sequencer, "Note").set_text("G11");
  // The edit lands in the current pattern and step, which are 1 and 0 after construction.
  EXPECT_EQ(sequencer.GetStep(1, 0).note, 127);
  field(sequencer, "Velocity").set_text("64");
  EXPECT_EQ(sequencer.GetStep(1, 0).velocity, 64);
}

TEST(SequencerFields, EditableOnlyWithAPatternOrInSongMode) {
  CStepSeq2 sequencer;
  EXPECT_FALSE(field(sequencer, "Bar").is_editable());
  // Text "1" turns song mode on, and only then is there a bar to choose.
  field(sequencer, "Mode").set_text("1");
  EXPECT_TRUE(field(sequencer, "Bar").is_editable());
  EXPECT_TRUE(field(sequencer, "Note").is_editable());
  // -1 stands for no pattern, so the step fields have nothing to act on and the count reads 0, a
  // value that setting the field does not give.
  field(sequencer, "Pattern").set_text("-1");
  EXPECT_EQ(field(sequencer, "StepCount").get_text(), "0");
  for (const char* name : {"StepCount", "StepNum", "Note", "Velocity", "Modulation", "Slide"})
    EXPECT_FALSE(field(sequencer, name).is_editable()) << name;
}

TEST(SequencerFields, SlideAndTempoGoThroughTheNormalisedValue) {
  CStepSeq2 sequencer;
  generic_parameter& slide = field(sequencer, "Slide");
  // Slide is a switch: 0.6 turns it on and it reads back as a full 1.0.
  slide.set_normalized(0.6f);
  EXPECT_TRUE(sequencer.GetStep(1, 0).slide);
  EXPECT_EQ(slide.get_normalized(), 1.0f);
  // BPM's normalised value is the tempo itself, not a fraction of a range.
  field(sequencer, "BPM").set_normalized(140.0f);
  EXPECT_FLOAT_EQ(sequencer.GetTempo(), 140.0f);
  EXPECT_EQ(field(sequencer, "BPM").get_normalized(), 140.0f);
}

TEST(SequencerFields, DrumCellsSetStepsAndRows) {
  CDrumSeq drums;  // row 1 (kick) is current: steps 0, 4, 8, 12
  auto* step0 = dynamic_cast<parameter_sequencer*>(&field(drums, "DB"));
  ASSERT_NE(step0, nullptr);
  EXPECT_EQ(step0->get_normalized(), 1.0f);
  // A cell is on only above one half: 0.5 clears the step and 0.51 sets it. The mask changes by
  // 0x2, bit 1, because row 1 is current.
  step0->set_normalized(0.5f);
  EXPECT_EQ(drums.GetRowMask(1, 0), 0u);
  step0->set_normalized(0.51f);
  EXPECT_EQ(drums.GetRowMask(1, 0), 0x2u);
  auto* row0 = dynamic_cast<parameter_sequencer*>(&field(drums, "BB"));
  ASSERT_NE(row0, nullptr);
  // Setting a row's cell makes that row the current one.
  row0->set_normalized(1.0f);
  EXPECT_EQ(drums.GetCurrentRow(), 0);
  EXPECT_EQ(row0->get_normalized(), 1.0f);
}

// A watcher of "Pattern" and "StepCount" hears a pattern change, and one of "StepCount" hears
// when it can no longer be edited.
TEST(SequencerFields, ChangesAreAnnouncedToTheWatchers) {
  struct counting : Notifiable {
    // Enable changes are counted apart; any other code counts as a value change.
    void OnNotify(Notifier*, int code, intptr_t) override { ++(code == kNotifyEnableChanged ? enables : values); }
    int values = 0;
    int enables = 0;
  };
  CStepSeq2 sequencer;
  counting pattern;
  counting steps;
  field(sequencer, "Pattern").AddWatcher(&pattern);
  field(sequencer, "StepCount").AddWatcher(&steps);
  sequencer.SetPattern(2);
  // The checks ask for at least one call, since a single change may be announced more than once.
  EXPECT_GE(pattern.values, 1);
  sequencer.SetPattern(-1);
  EXPECT_GE(steps.values, 1);
  EXPECT_GE(steps.enables, 1);
  // The watchers are declared after the sequencer and so are destroyed first; left registered, the
  // sequencer would hold pointers to dead objects.
  field(sequencer, "Pattern").RemoveWatcher(&pattern);
  field(sequencer, "StepCount").RemoveWatcher(&steps);
}

}  // namespace

}  // namespace sequencer_fields_test
