// "Drum Trigger": drum notes become a trigger pulse and a velocity per drum whose outputs are
// wired (each such drum a voice of the container), and a hi-hat decay that follows the hi-hat
// struck.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "modules/control/ug_drum_trigger.h"
#include "tests/control/note_rig.h"
#include "tests/support/plug_rows.h"

namespace drum_trigger_test {

namespace {

using D = ug_drum_trigger;
constexpr uint32_t kHoldOff = 882;  // 20 ms at 44100 Hz

class DrumRig : public NoteRig<ug_drum_trigger> {
 public:
  // outputs: the trigger's plugs the recorder keeps (at most four). They must reach two drums at
  // least, so that the recorder is shared by their voices and runs all the time.
  explicit DrumRig(const std::vector<int32_t>& outputs, const std::vector<Setting>& settings = {})
      : NoteRig(1, outputs, settings) {}
  float at(int32_t recorded, uint32_t time) { return samples(recorded).at(time); }
};

TEST(DrumTrigger, ListsItsPlugsInOrder) {
  D trigger;
  std::vector<expected_plug_row> rows = {
      {"MIDI In", DR_IN, DT_MIDI, "0", "", 0, ""},
      {"Channel", DR_IN, DT_ENUM, "0", "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 3, "MIDI Channel"},
      {"Open HH Decay", DR_IN, DT_FSAMPLE, "5", "", 1,
       "Three different MIDI notes can trigger a hi-hat, but each one will vary the 'Hi Hat Decay' output, which "
       "you "
       "can connect to an envelope generator"},
      {"Pedal HH Decay", DR_IN, DT_FSAMPLE, "3.5", "", 1, ""},
      {"Close HH Decay", DR_IN, DT_FSAMPLE, "2.5", "", 1, ""},
  };
  const auto out = [&](const char* name) { rows.push_back({name, DR_OUT, DT_FSAMPLE, "0", "", 0, ""}); };
  for (const char* name :
       {"Kick Trig",     "Vel",       "Snare Trig", "Vel",        "Hi Hat Trig", "Vel",       "Hi Hat Decay",
        "Cow Bell Trig", "Vel",       "Tom1 Trig",  "Vel",        "Tom2 Trig",   "Vel",       "Tom3 Trig",
        "Vel",           "Clap Trig", "Vel",        "Crash Trig", "Vel",         "Tamb Trig", "Vel",
        "Ride Trig",     "Vel",       "User1 Trig", "Vel",        "User2 Trig",  "Vel"})
    out(name);
  const char* help = "Set this to the MIDI note number of the percussion you want to use";
  rows.push_back({"User1 Note #", DR_PARAMETER, DT_ENUM, "62", "range 0,127", 0, help});
  rows.push_back({"User2 Note #", DR_PARAMETER, DT_ENUM, "64", "range 0,127", 0, ""});
  rows.push_back({"User3 Note #", DR_PARAMETER, DT_ENUM, "70", "range 0,127", 0, help});
  rows.push_back({"User4 Note #", DR_PARAMETER, DT_ENUM, "37", "range 0,127", 0, ""});
  for (const char* name : {"User3 Trig", "Vel", "User4 Trig", "Vel"}) out(name);
  expect_plug_rows(trigger, rows);
  EXPECT_FALSE(trigger.HasFlag(UGF_POLYPHONIC));
  EXPECT_FALSE(trigger.wants_voice_mixing());
}

TEST(DrumTrigger, NotesGiveTheirKeys) {
  D trigger;
  const std::pair<int32_t, int32_t> cases[] = {
      {35, 35}, {36, 35}, {38, 38}, {40, 38}, {41, 45}, {43, 45}, {44, 42}, {46, 42}, {48, 47}, {57, 49},
      {62, 0},  {64, 1},  {70, 2},  {37, 3},  {2, 2},   {57, 49}, {58, -1}, {59, -1}, {127, -1}};
  for (auto [note, key] : cases) EXPECT_EQ(trigger.key_of_note(note), key) << note;
}

TEST(DrumTrigger, AShortNoteHoldsTheTriggerForTwentyMilliseconds) {
  DrumRig rig({D::PN_KICK_TRIG, D::PN_KICK_TRIG + 1, D::PN_SNARE_TRIG});
  rig.note_on(10, 36, 127);
  rig.note_off(54, 36);  // 1 ms later
  rig.render(2000, {64});
  for (uint32_t t : {0u, 12u}) EXPECT_EQ(rig.at(0, t), 0.0f) << t;
  for (uint32_t t : {13u, 500u, 10 + kHoldOff - 1}) EXPECT_EQ(rig.at(0, t), 1.0f) << t;
  for (uint32_t t : {10 + kHoldOff, 1999u}) EXPECT_EQ(rig.at(0, t), 0.0f) << t;
  // Velocity 127 reaches 1.0 over four samples.
  EXPECT_EQ(rig.at(1, 9), 0.0f);
  EXPECT_GT(rig.at(1, 11), 0.0f);
  EXPECT_LT(rig.at(1, 11), 1.0f);
  EXPECT_EQ(rig.at(1, 14), 1.0f);
}

TEST(DrumTrigger, ALongNoteEndsItsPulseAtTheRelease) {
  DrumRig rig({D::PN_SNARE_TRIG, D::PN_KICK_TRIG});
  rig.note_on(0, 38, 100);
  rig.note_off(1500, 38);
  rig.render(2000, {97});
  EXPECT_EQ(rig.at(0, 1502), 1.0f);
  EXPECT_EQ(rig.at(0, 1503), 0.0f);
}

TEST(DrumTrigger, OnlyWiredDrumsAnswerAndOnlyToTheirNotes) {
  // The kick is wired and the snare is not; a user note of 36 takes note 36 away from the kick.
  DrumRig rig({D::PN_KICK_TRIG, D::PN_USER1_TRIG}, {{"User1 Note #", "36"}});
  EXPECT_GT(rig.source->drum_voice(0), 0);
  EXPECT_EQ(rig.source->drum_voice(1), -1);
  rig.note_on(0, 38, 100);  // the snare: unwired
  rig.note_on(0, 59, 100);  // no drum
  rig.controller(0, 7, 100);
  rig.midi(0, 0xE0 | 0 << 8 | 0 << 16);
  rig.render(500);
  for (uint32_t t : {100u, 499u}) EXPECT_EQ(rig.at(0, t), 0.0f);
  rig.note_on(0, 36, 100);
  rig.render(100);
  EXPECT_EQ(rig.at(0, 550), 0.0f) << "note 36 belongs to the user drum";
  EXPECT_EQ(rig.at(1, 550), 1.0f);
  rig.note_on(0, 35, 100);
  rig.render(100);
  EXPECT_EQ(rig.at(0, 650), 1.0f);
}

TEST(DrumTrigger, TheHiHatDecayFollowsTheHiHatStruck) {
  // The patch's defaults, which the document side types on the unwired inputs.
  DrumRig rig({D::PN_HI_HAT_TRIG, D::PN_HI_HAT_DECAY, D::PN_KICK_TRIG},
              {{"Open HH Decay", "5"}, {"Pedal HH Decay", "3.5"}, {"Close HH Decay", "2.5"}});
  rig.note_on(0, 46, 100);
  rig.render(1000);
  EXPECT_FLOAT_EQ(rig.at(1, 999), 0.5f);
  rig.note_on(20, 42, 100);
  rig.render(1000);
  EXPECT_FLOAT_EQ(rig.at(1, 1019), 0.5f);
  EXPECT_FLOAT_EQ(rig.at(1, 1020), 0.25f);
  rig.note_on(0, 44, 100);
  rig.render(1000);
  EXPECT_FLOAT_EQ(rig.at(1, 2999), 0.35f);
  // The same hi-hat again changes nothing, and the module goes back to sleep.
  rig.note_on(0, 44, 100);
  rig.render(1000);
  EXPECT_FLOAT_EQ(rig.at(1, 3999), 0.35f);
  EXPECT_TRUE(rig.source->sleeping);
}

}  // namespace

}  // namespace drum_trigger_test
