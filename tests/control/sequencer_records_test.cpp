// The sequencer documents: what they hold after construction and through their setters, their
// records in the current and the older layouts, damaged records, and an old step sequencer
// becoming a new one.
#include <gtest/gtest.h>

#include "controls/drum_seq.h"
#include "controls/patt_seq.h"
#include "controls/step_seq.h"
#include "controls/step_seq2.h"
#include "tests/control/record_rig.h"

namespace sequencer_records_test {

using doc_test::Bytes;
using doc_test::read_as;

namespace {

// Gives these tests their own suite name; the registry and the holder come from Records and are
// set up afresh for each test.
class Sequencers : public record_rig::Records {};

// The pattern-sequencer part of a record of version v; song entries 3, 4, then the end.
Bytes& patt_seq_part(Bytes& b, int32_t v, int32_t song_length = 3) {
  // Sixteen bytes that the reader must skip; their values are chosen to be noticed if they were
  // taken for the fields after them.
  if (v < 18) b.i32(1).i32(2).i32(3).i32(4);
  b.i32(32).i32(0x42F00000).i32(1).i32(song_length);  // 120.0f, song mode
  // Entry 0 is pattern 3 and entry 1 is pattern 4; -1 fills the rest and ends the song, however
  // long the caller makes it.
  for (int32_t i = 0; i < song_length; ++i) b.i32(i == 0 ? 3 : i == 1 ? 4 : -1);
  if (v >= 25) b.i32(5);
  return b;
}

}  // namespace

TEST_F(Sequencers, ConstructionGivesTheDefaultPatterns) {
  auto* drums = add<CDrumSeq>("Drum Sequencer");
  ASSERT_NE(drums, nullptr);
  EXPECT_EQ(drums->GetCurrentPattern(), 1);
  EXPECT_EQ(drums->GetSongEntry(0), 1);
  EXPECT_EQ(drums->GetSongEntry(1), -1);
  EXPECT_FLOAT_EQ(drums->GetTempo(), 120.0f);
  EXPECT_TRUE(drums->IsDrumLayout());
  // The first and last patterns stand for all: the default beat is in patterns other than the
  // current one too.
  for (int p : {0, 31}) {
    EXPECT_EQ(drums->GetStepCount(p), 16);
    EXPECT_EQ(drums->GetRowMask(p, 0), 0x2u);
    // 0x6 is bits 1 and 2, the kick and the snare together. Step 16 lies past the 16 steps in use
    // but within the room, and must be empty.
    EXPECT_EQ(drums->GetRowMask(p, 4), 0x6u);
    EXPECT_EQ(drums->GetRowMask(p, 14), 0x1000u);
    EXPECT_EQ(drums->GetRowMask(p, 16), 0u);
  }
  EXPECT_EQ(drums->GetRowNote(11), 42);
  auto* steps = add<CStepSeq2>("Step Sequencer");
  ASSERT_NE(steps, nullptr);
  EXPECT_FALSE(steps->IsDrumLayout());
  EXPECT_EQ(steps->GetStep(7, 31), (step_record{48, 100, 1, 0, false}));
  EXPECT_EQ(steps->GetCurrentStep(), 0);
}

TEST_F(Sequencers, SettersKeepPatternsBarsAndStepsWithinTheRoom) {
  auto* steps = add<CStepSeq2>("Step Sequencer");
  steps->SetPattern(40);
  EXPECT_EQ(steps->GetCurrentPattern(), 31);
  steps->SetCurrentStep(40);
  // The current step is held to the pattern's step count, 16 here, and not to the 32 steps there
  // is room for.
  EXPECT_EQ(steps->GetCurrentStep(), 15);
  steps->SetStepCount(99);
  EXPECT_EQ(steps->GetStepCount(31), 32);
  steps->SetSongMode(true);
  steps->SetBar(150);
  EXPECT_EQ(steps->GetBar(), 99);
  // In song mode choosing a pattern writes it into the current bar's song entry, here bar 99.
  steps->SetPattern(7);
  EXPECT_EQ(steps->GetSongEntry(99), 7);
  steps->SetBar(-3);
  EXPECT_EQ(steps->GetBar(), 0);
  // Moving to bar 0 makes its entry the current pattern. That entry is still 1, so SetPattern(40),
  // made before song mode, did not touch the song.
  EXPECT_EQ(steps->GetCurrentPattern(), 1);
  steps->SetPattern(-1);
  EXPECT_FALSE(steps->HasCurrentPattern());
  EXPECT_EQ(steps->GetStepCount(steps->GetCurrentPattern()), 0);
  steps->SetStepCount(5);  // no pattern: nothing
  for (int p = 0; p < 32; ++p) EXPECT_LE(steps->GetStepCount(p), 32);

  auto* drums = add<CDrumSeq>("Drum Sequencer");
  drums->SetCurrentRow(11);
  drums->SetStep(3, true);
  EXPECT_TRUE(drums->GetStep(3));
  EXPECT_EQ(drums->GetRowMask(1, 3), 1u << 11);
  // The target range includes both ends, so patterns 4 and 5 each get a copy.
  drums->CopyPatterns(1, 4, 5);
  EXPECT_EQ(drums->GetRowMask(5, 3), 1u << 11);
  // Row 11 is current, yet the kick in row 1 is gone as well: true clears more than the current
  // row. Pattern 4 keeps its hits because a copy shares nothing with its source.
  drums->ClearPattern(true);
  EXPECT_EQ(drums->GetRowMask(1, 0), 0u);
  EXPECT_EQ(drums->GetRowMask(4, 3), 1u << 11);
}

// The copy dialog's range may run to the last pattern and past it: the copy stops at the last,
// and a range wholly past it copies nothing (the address sanitizer build sees a write past the
// drum rows; the step counts and steps would overwrite the current pattern and step).
TEST_F(Sequencers, ACopyReachesTheLastPatternAndStopsThere) {
  constexpr int kLast = CPattSeq::kPatternCount - 1;
  const struct {
    int first, last;
    bool copied;
  } ranges[] = {
      {kLast, kLast, true}, {kLast, kLast + 1, true}, {kLast - 1, 1000, true}, {kLast + 1, kLast + 8, false}};
  for (const auto& r : ranges) {
    SCOPED_TRACE(testing::Message() << r.first << ".." << r.last);
    auto* drums = add<CDrumSeq>("Drum Sequencer");
    // The last step with all 17 rows set shows that the copy takes the whole room and not just the
    // 16 default steps.
    drums->SetRowMask(2, 31, 0x1FFFF);
    drums->SetPatternStepCount(2, 32);
    // Pattern 3 is neither source nor target, so any change to it as the current pattern comes
    // from a stray write.
    drums->SetPattern(3);
    drums->CopyPatterns(2, r.first, r.last);
    EXPECT_EQ(drums->GetRowMask(kLast, 31), r.copied ? 0x1FFFFu : 0u);
    EXPECT_EQ(drums->GetStepCount(kLast), r.copied ? 32 : 16);
    EXPECT_EQ(drums->GetCurrentPattern(), 3);

    auto* steps = add<CStepSeq2>("Step Sequencer");
    // All five values differ from the default step {48, 100, 1, 0, false}, so a partly copied step
    // would not compare equal.
    const step_record marked{60, 1, 2, 3, true};
    steps->SetStep(2, 31, marked);
    steps->SetPatternStepCount(2, 32);
    steps->SetCurrentStep(5);
    steps->CopyPatterns(2, r.first, r.last);
    EXPECT_EQ(steps->GetStep(kLast, 31) == marked, r.copied);
    EXPECT_EQ(steps->GetCurrentStep(), 5);
  }
}

// Each indexed accessor just outside its room, on either side: getters answer their neutral value
// and setters change nothing, so the stored records stay as they were.
TEST_F(Sequencers, IndexedAccessorsAnswerNeutrallyJustOutsideTheirRoom) {
  auto* drums = add<CDrumSeq>("Drum Sequencer");
  auto* steps = add<CStepSeq2>("Step Sequencer");
  // Both records are kept from before the calls, to compare with at the end.
  const auto drums_stored = classlib::store_object(drums);
  const auto steps_stored = classlib::store_object(steps);
  constexpr int kPatterns = CPattSeq::kPatternCount, kSteps = CPattSeq::kMaxSteps;
  // One index at a time is outside while the other is valid, so neither check can hide that the
  // other is missing.
  for (const auto& [pattern, step] : {std::pair{-1, 0}, {kPatterns, 0}, {0, -1}, {0, kSteps}}) {
    SCOPED_TRACE(testing::Message() << pattern << ", " << step);
    drums->SetRowMask(pattern, step, 0x1FFFF);
    EXPECT_EQ(drums->GetRowMask(pattern, step), 0u);
    steps->SetStep(pattern, step, step_record{60, 1, 2, 3, true});
    EXPECT_EQ(steps->GetStep(pattern, step), step_record{});
  }
  for (int pattern : {-1, kPatterns}) {
    drums->SetPatternStepCount(pattern, 5);
    EXPECT_EQ(drums->GetStepCount(pattern), 0) << pattern;
  }
  for (int bar : {-1, CPattSeq::kSongLength}) {
    drums->SetSongEntry(bar, 3);
    EXPECT_EQ(drums->GetSongEntry(bar), -1) << bar;
  }
  for (int row : {-1, CDrumSeq::kRowCount}) {
    EXPECT_EQ(drums->GetRowNote(row), -1) << row;
    EXPECT_EQ(drums->FieldLabel(parameter_sequencer::kDrumRow, row), "") << row;
  }
  // Comparing whole records also catches a write that landed in a neighbouring pattern, step or
  // song entry, which the getters above would not show.
  EXPECT_EQ(classlib::store_object(drums), drums_stored);
  EXPECT_EQ(classlib::store_object(steps), steps_stored);
  // The current step has no place in the record layouts built in these tests, so it is checked by
  // itself.
  EXPECT_EQ(steps->GetCurrentStep(), 0);
}

TEST_F(Sequencers, NoteNamesReadAndWrite) {
  const struct {
    const char* text;
    int32_t note;
  } cases[] = {{"C#4", 49},  {"c#4", 49}, {"  C#4 ", 49}, {"C#4x", 49}, {"H4", -1}, {"G9", 115},
               {"G10", 127}, {"C", 0},    {"", -1},       {"A-1", -1},  {"B", 11}};
  // The note is octave * 12 + semitone: C#4 is 4 * 12 + 1 = 49 and G10 is 127, the highest. A
  // missing octave counts as 0, so B is 11, and a text that is no note gives -1.
  for (const auto& c : cases) EXPECT_EQ(CStepSeq2::ParseNoteName(c.text), c.note) << c.text;
  EXPECT_EQ(CStepSeq2::NoteName(48), "C4");
  // By the same count 69 is 5 * 12 + 9, which is A5 in this naming.
  EXPECT_EQ(CStepSeq2::NoteName(69), "A5");
  EXPECT_EQ(CStepSeq2::NoteName(-1), "***");
  auto* steps = add<CStepSeq2>("Step Sequencer");
  steps->SetNoteText("D#5");
  EXPECT_EQ(steps->GetNoteText(), "D#5");
  EXPECT_EQ(steps->GetStep(1, 0).note, 63);
}

TEST_F(Sequencers, RecordsRoundTrip) {
  auto* drums = add<CDrumSeq>("Drum Sequencer");
  drums->SetTempo(96.5f);
  // The last pattern, last step and last song entry are used, so a loop that ends one short on
  // writing or reading shows up.
  drums->SetRowMask(30, 31, 0x1FFFF);
  drums->SetPatternStepCount(30, 32);
  // An empty pattern is a valid state here, and its count of 0 must survive the record.
  drums->SetPatternStepCount(2, 0);
  drums->SetSongEntry(99, 30);
  drums->SetSongMode(true);
  // In song mode this empties the entry of the current bar, so the record holds a sequencer
  // without a current pattern.
  drums->SetPattern(-1);
  auto drums_read = round_trip(drums);
  ASSERT_NE(drums_read, nullptr);
  EXPECT_FLOAT_EQ(drums_read->GetTempo(), 96.5f);
  EXPECT_TRUE(drums_read->IsSongMode());
  EXPECT_EQ(drums_read->GetCurrentPattern(), -1);
  EXPECT_EQ(drums_read->GetSongEntry(99), 30);
  EXPECT_EQ(drums_read->GetStepCount(30), 32);
  EXPECT_EQ(drums_read->GetStepCount(2), 0);
  EXPECT_EQ(drums_read->GetRowMask(30, 31), 0x1FFFFu);
  // Storing the read object again must give the same bytes, which covers the fields no getter
  // compares above.
  EXPECT_EQ(classlib::store_object(drums_read.get()), classlib::store_object(drums));

  auto* steps = add<CStepSeq2>("Step Sequencer");
  steps->SetStep(3, 31, step_record{-1, 127, 9, 64, true});
  steps->SetPatternStepCount(3, 32);
  auto steps_read = round_trip(steps);
  ASSERT_NE(steps_read, nullptr);
  EXPECT_EQ(steps_read->GetStep(3, 31), (step_record{-1, 127, 9, 64, true}));
  EXPECT_EQ(classlib::store_object(steps_read.get()), classlib::store_object(steps));
  expect_every_cut_refused<CStepSeq2>(classlib::store_object(steps), CDocOb::kCurrentFileVersion);
}

// Older layouts: 16 dropped bytes below 18, no current pattern below 25, no slide below 23 and
// one more int per step in 14.
TEST_F(Sequencers, OlderStepSequencerRecordsRead) {
  // The versions stand on both sides of the changes at 18, 23 and 25; 14 has the extra int and 93
  // is a later layout.
  for (int32_t v : {14, 17, 22, 23, 24, 25, 93}) {
    SCOPED_TRACE(v);
    Bytes b;
    record_rig::control_head(record_rig::module_head(b.new_object("CStepSeq2"), v, type("Step Sequencer")), v,
                             kDatatypeDouble, "0.5");
    patt_seq_part(b, v);
    for (int p = 0; p < 32; ++p) {
      // Pattern 2 has two steps and the others one, so a wrong step size in any layout shifts what
      // is read after it.
      b.i32(p == 2 ? 2 : 1);
      for (int s = 0; s < (p == 2 ? 2 : 1); ++s) {
        // The file holds the modulation, 64, before the 7, while step_record has them the other
        // way round.
        b.i32(60 + s).i32(90).i32(64).i32(7);
        if (v >= 23) b.i32(1);
        if (v == 14) b.i32(-5);
      }
    }
    auto read = read_as<CStepSeq2>(b.take(), v);
    ASSERT_NE(read, nullptr);
    // Below 25 the record names no current pattern, and it stays at the 1 set by construction
    // although the song starts with pattern 3.
    EXPECT_EQ(read->GetCurrentPattern(), v >= 25 ? 5 : 1);
    EXPECT_EQ(read->GetSongEntry(1), 4);
    EXPECT_EQ(read->GetSongEntry(2), -1);
    EXPECT_EQ(read->GetStepCount(2), 2);
    EXPECT_EQ(read->GetStep(2, 1), (step_record{61, 90, 7, 64, v >= 23}));
    EXPECT_EQ(read->GetRect(kViewPanel), (doc_rect{1, 2, 3, 4}));
  }
}

TEST_F(Sequencers, DrumRecordsOfEveryLengthRead) {
  // A song longer than the room keeps its first 100 entries; a step count above 32 keeps 32 steps.
  Bytes b;
  record_rig::control_head(record_rig::module_head(b.new_object("CDrumSeq"), 93, type("Drum Sequencer")), 93,
                           kDatatypeDouble, "0");
  // All 120 entries are in the record, so the 20 that are not kept must still be read past.
  patt_seq_part(b, 93, 120);
  for (int p = 0; p < 32; ++p) {
    b.i32(p == 0 ? 40 : 0);
    // Each step's mask is its own index, so step 31 reading 31 proves that none was shifted.
    for (int s = 0; s < (p == 0 ? 40 : 0); ++s) b.i32(s);
  }
  auto read = read_as<CDrumSeq>(b.take(), 93);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetStepCount(0), 32);
  EXPECT_EQ(read->GetRowMask(0, 31), 31u);
  // If the eight surplus steps were left unread, the next count would be step 32's value, 32,
  // instead of 0.
  EXPECT_EQ(read->GetStepCount(1), 0);
  EXPECT_EQ(read->GetSongEntry(99), -1);
}

TEST_F(Sequencers, DamagedCountsAreRefused) {
  // A negative count and the largest int, tried first as the song length and then as a step count;
  // both must fail the read rather than size a loop or a buffer.
  for (int32_t bad : {-1, 0x7FFFFFFF}) {
    SCOPED_TRACE(bad);
    Bytes song;
    record_rig::control_head(record_rig::module_head(song.new_object("CPattSeq"), 93, type("Step Sequencer")), 93,
                             kDatatypeDouble, "0");
    song.i32(32).i32(0).i32(0).i32(bad);
    EXPECT_EQ(read_as<CPattSeq>(song.take(), 93), nullptr);
    Bytes steps;
    record_rig::control_head(record_rig::module_head(steps.new_object("CDrumSeq"), 93, type("Drum Sequencer")), 93,
                             kDatatypeDouble, "0");
    patt_seq_part(steps, 93);
    // The part before it is valid, so the refusal can come only from the first pattern's step
    // count.
    steps.i32(bad);
    EXPECT_EQ(read_as<CDrumSeq>(steps.take(), 93), nullptr);
  }
}

TEST_F(Sequencers, AnOldStepSequencerBecomesANewOne) {
  Bytes b;
  // At version 30 the module part still uses the old graphic record, and this class has no control
  // part after it.
  record_rig::module_head(b.new_object("CStepSeq"), 30, type("Step Sequencer"));
  b.i32(0).i32(0).i32(0).i32(0).i32(2).i32(0x43200000);  // 16 bytes, 2 patterns, 160 BPM
  b.i32(3);
  // Note, velocity, modulation and the step's last number, in file order: step 2 is 52, 80, 20, 2.
  // The count of 0 that follows makes the second pattern empty.
  for (int s = 0; s < 3; ++s) b.i32(50 + s).i32(80).i32(10 * s).i32(2);
  b.i32(0);
  b.i32(1).i32(2).i32(0).i32(1);  // song mode, a song of two bars
  auto old = read_as<CStepSeq>(b.take(), 30);
  ASSERT_NE(old, nullptr);
  EXPECT_FLOAT_EQ(old->GetTempo(), 160.0f);
  // Not brought up to date, it writes what it read.
  EXPECT_EQ(classlib::store_object(read_as<CStepSeq>(classlib::store_object(old.get()), 93).get()),
            classlib::store_object(old.get()));

  // The holder takes ownership, as the upgrade puts a new object in the old one's place; placed
  // must not be used after UpgradeFromVersion.
  CStepSeq* placed = static_cast<CStepSeq*>(holder->AddChild(std::move(old)));
  placed->UpgradeFromVersion(30);
  ASSERT_EQ(holder->GetChildren().size(), 1u);
  auto* upgraded = dynamic_cast<CStepSeq2*>(holder->GetChildren().front().get());
  ASSERT_NE(upgraded, nullptr);
  EXPECT_EQ(upgraded->GetStepCount(0), 3);
  EXPECT_EQ(upgraded->GetStepCount(1), 0);
  // The modulation 20 and the 2 change places on the way into step_record, and slide is false
  // because the old steps have none.
  EXPECT_EQ(upgraded->GetStep(0, 2), (step_record{52, 80, 2, 20, false}));
  EXPECT_EQ(upgraded->GetSongEntry(1), 1);
  // The old song had two bars, so the entry after them ends the new one.
  EXPECT_EQ(upgraded->GetSongEntry(2), -1);
  EXPECT_EQ(upgraded->GetCurrentPattern(), 0);
  // Steps and song carry over, but tempo and mode do not: the old 160 and song mode give way to
  // the new sequencer's 120 and pattern mode.
  EXPECT_FLOAT_EQ(upgraded->GetTempo(), 120.0f);
  EXPECT_FALSE(upgraded->IsSongMode());
}

}  // namespace sequencer_records_test
