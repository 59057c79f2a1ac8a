// The envelope editor, spectrum display, genetic programmer, keyboards and SoundFont panels: their
// held values, their records in the current and the older layouts, and the old keyboard becoming
// a new one.
#include <gtest/gtest.h>

#include "controls/env_edit.h"
#include "controls/freq_an.h"
#include "controls/gen_prog.h"
#include "controls/keyboard.h"
#include "controls/keyboard2.h"
#include "controls/osc_sf.h"
#include "controls/sample_play2.h"
#include "tests/control/record_rig.h"

namespace panel_records2_test {

using doc_test::Bytes;
using doc_test::read_as;

namespace {

// The fixture adds nothing of its own. Adding modules, the round trip, the module type lookup and
// the holder container all come from the inherited record helpers.
class Panels : public record_rig::Records {};

// Gives the module's parameter of that name as the generic type, so that a test can set and read
// it as text just as an edit box would.
generic_parameter* parameter(CUG* module, const char* name) { return module->FindParameter(name, false); }

}  // namespace

TEST_F(Panels, EnvelopeStartsWithTheDefaultShape) {
  auto* envelope = add<Ctl_Env_Edit>("Multistage Env");
  ASSERT_NE(envelope, nullptr);
  EXPECT_EQ(envelope->GetValueText(-1), Ctl_Env_Edit::kDefaultShape);
  // The aggregate lists the level first and the time second, the reverse of the text: "(0.1,1.0)"
  // becomes {1.0f, 0.1f}.
  EXPECT_EQ(envelope->GetPoints(), (std::vector<env_seg>{{1.0f, 0.1f}, {0.8f, 0.4f}, {0.0f, 1.0f}}));
  // The S belongs to the point written after it, here the second, so the index is 1.
  EXPECT_EQ(envelope->GetSustainPoint(), 1);
  EXPECT_EQ(envelope->GetCurrentPoint(), 0);
  EXPECT_EQ(envelope->FormatSegments(), "(0.100000,1.000000)S(0.400000,0.800000)(1.000000,0.000000)");
  // An emptied value is replaced by the default again.
  envelope->SetValueText(-1, "");
  EXPECT_EQ(envelope->GetValueText(-1), Ctl_Env_Edit::kDefaultShape);
}

TEST_F(Panels, EnvelopeTextsParse) {
  auto* envelope = add<Ctl_Env_Edit>("Multistage Env");
  // Each row gives a text, the number of points it yields and the index of the sustain point, -1
  // for none. With two marks the later one counts, hence 2 in the fourth row. In the last row a
  // closing parenthesis ahead of the first opening one leaves no points, although a complete pair
  // follows.
  const struct {
    const char* text;
    size_t points;
    int32_t sustain;
  } cases[] = {{"no parenthesis", 0, -1},
               {" S(0.1,0.5)(0.2,0)", 2, -1},  // a blank before the S: not marked
               {"Sxx(0.1,0.5)(0.2,0)", 2, 0},  // characters after the S are skipped
               {"(0.1,0.5)S(0.2,0.1)S(0.3,0)", 3, 2},
               {")(0.1,0.5)", 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    envelope->SetValueText(-1, c.text);
    EXPECT_EQ(envelope->GetPoints().size(), c.points);
    EXPECT_EQ(envelope->GetSustainPoint(), c.sustain);
    // Setting a text puts the current point back on the first one, or on -1 when there are no
    // points to edit.
    EXPECT_EQ(envelope->GetCurrentPoint(), c.points ? 0 : -1);
  }
}

TEST_F(Panels, EnvelopeSegmentParametersEditTheCurrentPoint) {
  auto* envelope = add<Ctl_Env_Edit>("Multistage Env");
  generic_parameter* current = parameter(envelope, "Cur Segment");
  generic_parameter* rate = parameter(envelope, "Segment Rate");
  generic_parameter* level = parameter(envelope, "Segment Level");
  ASSERT_TRUE(current && rate && level);
  EXPECT_EQ(current->get_datatype(), kDatatypeText);
  // Picks the second point, {0.8, 0.4}. The two other parameters then show and change this point,
  // so the index has to be set before them.
  current->set_text("1");
  // The rate is the time since the previous point, not the time from the start: 0.4 - 0.1 = 0.3.
  EXPECT_EQ(rate->get_text(), "0.300000");
  // The level is shown at ten times its stored value, so 0.8 reads as 8.
  EXPECT_EQ(level->get_text(), "8.000000");
  rate->set_text("0.5");
  level->set_text("-5");
  // Both edits run the conversions backwards: the time is 0.1 + 0.5 = 0.6 and the level is -5 / 10
  // = -0.5.
  EXPECT_EQ(envelope->GetPoints()[1], (env_seg{-0.5f, 0.6f}));
  current->set_text("9");  // out of range: nothing
  EXPECT_EQ(current->get_text(), "1");
  current->set_text("2");
  level->set_text("5");  // the last point keeps level 0
  EXPECT_EQ(envelope->GetPoints()[2].level, 0.0f);
}

TEST_F(Panels, RecordsRoundTrip) {
  auto* envelope = add<Ctl_Env_Edit>("Multistage Env");
  // The mark stands before the last point here, so the sustain index of 2 cannot be mistaken for
  // the default shape's 1.
  envelope->SetValueText(-1, "(0.2,0.5)(0.3,0.9)S(2.0,0.0)");
  auto envelope_read = round_trip(envelope);
  ASSERT_NE(envelope_read, nullptr);
  EXPECT_EQ(envelope_read->GetPoints().size(), 3u);
  EXPECT_EQ(envelope_read->GetSustainPoint(), 2);
  // One value was stored: every program reads it back.
  EXPECT_EQ(envelope_read->GetValueText(127), "(0.2,0.5)(0.3,0.9)S(2.0,0.0)");

  auto* keys = add<Ctl_Keyboard2>("KeyBoard");
  keys->SetRect(kViewPanel, {5, 6, 125, 25});
  auto keys_read = round_trip(keys);
  ASSERT_NE(keys_read, nullptr);
  EXPECT_EQ(keys_read->GetRect(kViewPanel), (doc_rect{5, 6, 125, 25}));
  // No key is current in a keyboard that has just been read.
  EXPECT_EQ(keys_read->GetCurrentKey(), -1);
  expect_every_cut_refused<Ctl_Keyboard2>(classlib::store_object(keys), CDocOb::kCurrentFileVersion);

  auto* player = add<Ctl_SamplePlay2>("Soundfont Player");
  // The value holds two parts that are split at the comma. The settings part keeps the comma and
  // its blanks, so the file name followed by the settings gives the stored text again.
  player->SetValueText(0, "piano.sf2,  0   1");
  auto player_read = round_trip(player);
  ASSERT_NE(player_read, nullptr);
  EXPECT_EQ(player_read->GetFileName(), "piano.sf2");
  EXPECT_EQ(player_read->GetSettingsPart(), ",  0   1");

  for (const char* name : {"Freq Analyser", "GenProg", "Soundfont Oscillator"}) {
    SCOPED_TRACE(name);
    // The modules are handled through their common base, so the comparison of runtime classes
    // below is what shows that the derived class was made again on reading.
    CUG* module = add<CUG>(name);
    module->SetTitle("Mine");
    auto read = round_trip(module);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetRuntimeClass(), module->GetRuntimeClass());
    EXPECT_EQ(read->GetTitle(), "Mine");
  }
}

TEST_F(Panels, HeldValuesStartAsGiven) {
  auto* analyser = add<Ctl_FreqAn>("Freq Analyser");
  // A high index is checked here and in the log spectrum, so that a fill which stopped short of it
  // would show.
  EXPECT_EQ(analyser->LinearSpectrum()[1023], -100.0f);
  EXPECT_EQ(analyser->LogSpectrum()[527], -100.0f);
  auto* genprog = add<Ctl_GenProg>("GenProg");
  EXPECT_EQ(genprog->GetFitness(99), -10000.0f);
  EXPECT_EQ(genprog->GetDisplayMode(), Ctl_GenProg::kCurrentTest);
  EXPECT_EQ(genprog->GetSelectedBand(), 128);
  EXPECT_EQ(genprog->GetPalette()[0], (Ctl_GenProg::colour{176, 2, 29}));
  // The red of entries 63..99 starts again near 0.
  EXPECT_EQ(genprog->GetPalette()[63].red, static_cast<uint8_t>((12200 + 47 * 13) / 50));
}

// Self-drawing controls carry two more int32 after the control record in files of 46 to 52.
TEST_F(Panels, SelfDrawingRecordsOfVersions46To52CarryTwoMoreInts) {
  // The first and last version with the extra integers, and the neighbour on either side without
  // them.
  for (int32_t v : {45, 46, 52, 53}) {
    SCOPED_TRACE(v);
    const std::pair<const char*, int32_t> classes[] = {
        {"Ctl_FreqAn", kDatatypeList}, {"Ctl_GenProg", kDatatypeDouble}, {"Ctl_Keyboard", kDatatypeList}};
    for (const auto& [cls, datatype] : classes) {
      Bytes b;
      // The record is built in reading order: the object's class, the module part, then the
      // control part with the value "2". Only the class name and the datatype differ between the
      // three classes.
      record_rig::control_head(record_rig::module_head(b.new_object(cls), v, type("Freq Analyser")), v, datatype,
                               "2");
      if (v >= 46 && v <= 52) b.i32(11).i32(12);
      const std::vector<uint8_t> record = b.take();
      auto read = read_as<CControl>(record, v);
      ASSERT_NE(read, nullptr) << cls;
      // The same stored "2" comes back formatted by datatype: unchanged for a list, with two
      // decimals for a double.
      EXPECT_EQ(read->GetValueText(0), datatype == kDatatypeList ? "2" : "2.00");
      EXPECT_EQ(read->GetRect(kViewPanel), (doc_rect{1, 2, 3, 4}));
      if (v >= 46 && v <= 52) {
        // Cutting four bytes removes the second extra integer. The read has to fail then, which
        // shows that both integers are really consumed and not left over at the end.
        EXPECT_EQ(read_as<CControl>({record.begin(), record.end() - 4}, v), nullptr);
      }
    }
    // The envelope has a record of its own because its value is a shape, and the two points show
    // that the text was parsed on reading.
    Bytes env;
    record_rig::control_head(record_rig::module_head(env.new_object("Ctl_Env_Edit"), v, type("Multistage Env")), v,
                             kDatatypeText, "(0.5,0.5)(1,0)");
    if (v >= 46 && v <= 52) env.i32(0).i32(0);
    auto envelope = read_as<Ctl_Env_Edit>(env.take(), v);
    ASSERT_NE(envelope, nullptr);
    EXPECT_EQ(envelope->GetPoints().size(), 2u);
  }
}

TEST_F(Panels, OldSoundfontPlayersReadTheirFileNameAfterTheRecord) {
  // 75 is the last version with the name after the record, and 76 the first with the name as the
  // control's own value.
  for (int32_t v : {53, 75, 76}) {
    SCOPED_TRACE(v);
    Bytes b;
    record_rig::control_head(record_rig::module_head(b.new_object("Ctl_SamplePlay2"), v, type("Soundfont Player")),
                             v, v < 76 ? kDatatypeList : kDatatypeText, v < 76 ? "3" : "new.sf2");
    // Up to version 75 the control's value is the list entry "3", and the file name with its
    // settings follows as a separate text.
    if (v < 76) b.text("old.sf2,  0   0");
    auto read = read_as<Ctl_SamplePlay2>(b.take(), v);
    ASSERT_NE(read, nullptr);
    // An old player changes from a list to a text on reading, so the trailing name replaces the
    // "3" as its value.
    EXPECT_EQ(read->get_datatype(), kDatatypeText);
    EXPECT_EQ(read->GetFileName(), v < 76 ? "old.sf2" : "new.sf2");
  }
}

TEST_F(Panels, AnOldKeyboardBecomesANewOne) {
  Bytes b;
  record_rig::control_head(record_rig::module_head(b.new_object("Ctl_Keyboard"), 70, type("KeyBoard")), 70,
                           kDatatypeList, "0");
  auto old = read_as<Ctl_Keyboard>(b.take(), 70);
  ASSERT_NE(old, nullptr);
  // The old keyboard goes into the holder first, because the upgrade exchanges it there for the
  // new one. The old pointer is not used after this call.
  holder->AddChild(std::move(old))->UpgradeFromVersion(70);
  // Still one child: the new keyboard takes the old one's place and is not added beside it.
  ASSERT_EQ(holder->GetChildren().size(), 1u);
  auto* keys = dynamic_cast<Ctl_Keyboard2*>(holder->GetChildren().front().get());
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys->GetModuleType(), type("KeyBoard"));
}

}  // namespace panel_records2_test
