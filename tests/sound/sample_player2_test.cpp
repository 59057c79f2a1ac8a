/*
 * Plays small generated soundfont banks through ug_sample_player2 and compares the recorded voice
 * outputs, and some voice fields, with values worked out by hand. PlayerRig offers a bank to the
 * handover of the source module and notifies its clones; MIDI messages then start, bend and
 * release notes, and render extends one continuous recording. Times passed to left and right
 * therefore count from the first render, not from the latest note. The bank object stays shared
 * with the test, which changes channel settings on it directly between renders.
 */
#include "modules/sound/sample_player2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "modules/sound/sample_player.h"
#include "tests/control/note_rig.h"
#include "tests/sound/soundfont_rig.h"
#include "tests/support/plug_rows.h"

namespace sample_player2_test {

namespace {

using P = ug_sample_player2;
// 131072 is 4 * 32768, so a full-scale 16-bit sample at full gain comes out as 0.25. kLevel gives
// 8000 / 131072, about 0.061.
constexpr float kScale = 1.0f / 131072.0f;
constexpr int16_t kLevel = 8000;

// A Soundfont Player in a container of four voices, recording both outputs of each voice, that
// has been handed a bank after open as a document hands over a loaded file (code 9).
class PlayerRig : public NoteRig<ug_sample_player2> {
 public:
  explicit PlayerRig(SoundFontBank* b) : NoteRig(4, {P::PN_LEFT_OUT, P::PN_RIGHT_OUT}) {
    // The offer comes before the notifications, so the bank is already waiting when the first
    // clone is told to look for it.
    source->handover().offer(b);
    for (ug_base* m = source; m; m = m->next_clone) m->OnUiNotify(P::kNotifyBankLoaded, 0);
  }
  float left(uint32_t t, int32_t v = 0) { return at(0, t, v); }
  float right(uint32_t t, int32_t v = 0) { return at(1, t, v); }
  // A time past the end of the recording reads as 0, so a check for silence only means something
  // when t lies below the total number of samples rendered so far.
  float at(int32_t output, uint32_t t, int32_t v) {
    const std::vector<float>& s = samples(output, v);
    return t < s.size() ? s[t] : 0.0f;
  }
};

// A constant looped sample under one zone with the volume envelope given.
sf2_writer::bank enveloped_bank(sf2_writer::gens envelope) {
  // All sample values are equal, so the output level shows the envelope gain alone, wherever
  // playback stands in the sample.
  return one_zone_bank(std::vector<int16_t>(2000, kLevel), 100, 1900, 1, std::move(envelope));
}

TEST(SoundfontPlayer, ListsItsPlugs) {
  ug_sample_player2 p;
  expect_plug_rows(p, {{"MIDI In", DR_IN, DT_MIDI, "0", "", 0, ""},
                       {"Left Out", DR_OUT, DT_FSAMPLE, "", "", 0, ""},
                       {"Right Out", DR_OUT, DT_FSAMPLE, "", "", 0, ""},
                       {"Bank", DR_IN, DT_ENUM, "0", "1,2,3", 0, nullptr},
                       {"Patch", DR_IN, DT_ENUM, "0", "1,2,3", 0, nullptr}});
  ug_sample_player old;
  expect_plug_rows(old, {{"MIDI In", DR_IN, DT_MIDI, "0", "", 0, ""},
                         {"Channel", DR_IN, DT_ENUM, "0", kMidiChannelList, 3, "MIDI Channel"},
                         {"File Name", DR_IN, DT_TEXT, "SoundFont", "sf2", 16,
                          "A Soundfont-2 (*.sf2) file. (Use a 'Wave In' module for wave files, *.wav)"},
                         {"Left Out", DR_OUT, DT_FSAMPLE, "", "", 0, ""},
                         {"Right Out", DR_OUT, DT_FSAMPLE, "", "", 0, ""}});
}

// The default attack (-12000 timecents) lasts 2^-10 s; decay 0 timecents (1 s) down to a
// sustain of 0 cB holds full gain.
TEST(SoundfontPlayer, AttacksInAboutAMillisecondAndHoldsTheSustain) {
  HeldBank bank(enveloped_bank({{36, 0}, {37, 0}}));
  PlayerRig rig(bank.get());
  rig.note_on(0, 69, 100);
  rig.render(3000);
  const float full = kLevel * kScale;
  // -12000 timecents is 2^(-12000/1200) = 2^-10 s, and 44100 / 1024 is 43.07, cut to 43.
  const uint32_t attack = static_cast<uint32_t>(44100.0 / 1024.0);  // 43 samples
  // Sample 21 of 43 lies just under half way, about 0.49 of full gain on a linear attack, which
  // the 6% tolerance covers.
  EXPECT_NEAR(rig.left(attack / 2), full * 0.5f, full * 0.06f);
  // The stage ends on a whole sample, a fraction short of its full length.
  EXPECT_NEAR(rig.left(attack + 5), full, full * 3e-3f);
  EXPECT_NEAR(rig.left(2500), full, full * 3e-3f);
  EXPECT_EQ(rig.left(2500), rig.right(2500));
  // Only 3000 of the 44100 samples of decay have passed, so the voice is still in its decay stage
  // although its gain no longer changes.
  EXPECT_EQ(rig.voice(0).env_stage, P::STAGE_DECAY);
}

TEST(SoundfontPlayer, ASustainOfAThousandCentibelsEndsTheVoiceAfterTheDecay) {
  // Decay 2^-5 s, about 1378 samples.
  HeldBank bank(enveloped_bank({{36, -6000}, {37, 1000}}));
  PlayerRig rig(bank.get());
  rig.note_on(0, 69, 100);
  rig.render(3000);
  // Attack and decay together end near sample 43 + 1378 = 1421, so 600 falls inside the decay and
  // 1500 after it.
  EXPECT_GT(rig.left(600), 0.0f);
  EXPECT_EQ(rig.left(1500), 0.0f);
  EXPECT_EQ(rig.voice(0).env_stage, P::STAGE_IDLE);
  EXPECT_EQ(rig.voice(0).zone, nullptr);
  EXPECT_EQ(rig.voice(0).get_plug(P::PN_LEFT_OUT)->state, ST_STOP);
}

TEST(SoundfontPlayer, NoteOffDuringTheAttackReleasesFromTheGainReached) {
  // Attack 1 s, release 2^-3 s (5512 samples).
  HeldBank bank(enveloped_bank({{34, 0}, {38, -3600}}));
  PlayerRig rig(bank.get());
  rig.note_on(0, 69, 100);
  // A tenth of the one-second attack, so the gain has reached about 0.1 when the note is released.
  rig.render(4410);
  rig.note_off(0, 69);
  rig.render(8000);
  const float reached = rig.left(4409);
  EXPECT_NEAR(reached, kLevel * kScale * 0.1f, kLevel * kScale * 0.01f);
  EXPECT_LT(rig.left(4410 + 100), reached);
  // The release is a straight line that takes its full time whatever gain it starts from: half of
  // 5512 samples leaves half of the level reached, and at 5600 nothing is left.
  EXPECT_NEAR(rig.left(4410 + 2756), reached * 0.5f, reached * 0.02f);
  EXPECT_EQ(rig.left(4410 + 5600), 0.0f);
  EXPECT_EQ(rig.voice(0).env_stage, P::STAGE_IDLE);
}

TEST(SoundfontPlayer, AStereoZoneSendsEachSampleToItsSideInStepThroughTheLoop) {
  sf2_writer::bank b;
  sf2_writer::sample right, left;
  right.data = ramp_samples(400, 10);
  right.type = 2;
  right.link = 1;
  left.data = ramp_samples(400, -10);
  left.type = 4;
  left.link = 0;
  for (sf2_writer::sample* s : {&right, &left}) {
    s->loop_start = 100;
    s->loop_end = 300;
  }
  // The link fields are indexes into this list: right is 0 and names 1, left is 1 and names 0.
  // Changing the order here means changing the links too.
  b.samples = {right, left};
  // The zone names only sample 0, the right one; the left sample must be found through its link.
  b.instruments.push_back({"pair", {{{54, 1}, {53, 0}}}});
  b.presets.push_back({"Pair", 0, 0, {{{41, 0}}}});
  HeldBank bank(b);
  PlayerRig rig(bank.get());
  rig.note_on(0, 69, 100);
  rig.render(2000);
  for (uint32_t t : {200u, 1000u, 1999u}) {
    EXPECT_GT(rig.right(t), 0.0f) << t;
    // The two ramps are mirror images, so the sum is zero only while both sides read the same
    // position. A side that wrapped its loop one sample early would show here.
    EXPECT_NEAR(rig.left(t), -rig.right(t), 1e-6f) << t;
  }
}

TEST(SoundfontPlayer, ProgramChangesSetTheirChannelAndDisabledChannelsAreIgnored) {
  HeldBank bank(enveloped_bank({}));
  PlayerRig rig(bank.get());
  // The status byte is the lowest byte of the message and the data bytes follow above it. The
  // channel nibble counts from 0, so MIDI channel 3 is index 2 in the bank.
  rig.midi(0, 0xC2u | 5u << 8);  // program 5 on MIDI channel 3
  rig.render(10);
  EXPECT_EQ(bank->GetChannelProgram(2), 5);
  EXPECT_EQ(bank->GetChannelProgram(0), 0);
  bank->SetChannelEnabled(0, false);
  rig.note_on(0, 69, 100);
  rig.render(500);
  EXPECT_EQ(rig.left(400), 0.0f);
  bank->SetChannelEnabled(0, true);
  rig.note_on(0, 69, 100);
  rig.render(500);
  // The second note starts at sample 510, so 900 is 390 samples into it, well past the attack.
  EXPECT_GT(rig.left(900), 0.0f);
}

TEST(SoundfontPlayer, APitchBendOfOneWithARangeOfTwoRaisesASoundingVoiceAWholeTone) {
  HeldBank bank(enveloped_bank({}));
  PlayerRig rig(bank.get());
  rig.note_on(0, 69, 100);
  rig.render(200);
  const int64_t before = rig.voice(0).phase_increment;
  // The increment is fixed point with 24 fraction bits, so 1 << 24 steps one source sample per
  // output sample: key 69 plays this bank untransposed.
  EXPECT_EQ(before, int64_t{1} << 24);
  // Both data bytes at 0x7F make the 14-bit value 16383, which is 8191 above the centre of 8192.
  // The bend is therefore 8191/8192 of two semitones, a factor of about 1.122.
  rig.midi(0, 0xE0u | 0x7Fu << 8 | 0x7Fu << 16);
  rig.render(10);
  EXPECT_NEAR(static_cast<double>(rig.voice(0).phase_increment),
              std::exp2(2.0 * 8191.0 / 8192.0 / 12.0) * 16777216.0, 4.0);
}

TEST(SoundfontPlayer, NotesWithoutABankOrZoneLeaveTheVoiceSilent) {
  HeldBank bank(enveloped_bank({}));
  PlayerRig rig(bank.get());
  bank->SetChannelProgram(0, 7);  // no such preset: no zones
  rig.note_on(0, 69, 100);
  rig.render(300);
  EXPECT_EQ(rig.left(200), 0.0f);
  EXPECT_EQ(rig.voice(0).env_stage, P::STAGE_IDLE);
}

// An ended voice renders silence, then sleeps; the next note still finds it.
TEST(SoundfontPlayer, AVoiceThatEndedAndSleptPlaysTheNextNote) {
  HeldBank bank(enveloped_bank({}));
  PlayerRig rig(bank.get());
  rig.note_on(0, 69, 100);
  rig.render(500);
  rig.note_off(0, 69);
  rig.render(5000);
  EXPECT_EQ(rig.left(5400), 0.0f);
  rig.note_on(0, 69, 100);
  rig.render(500);
  // The second note starts at sample 5500, so 5900 is 400 samples in and the gain must be full
  // again.
  EXPECT_NEAR(rig.left(5900), kLevel * kScale, kLevel * kScale * 3e-3f);
}

}  // namespace

}  // namespace sample_player2_test
