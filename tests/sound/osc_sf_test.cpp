#include "modules/sound/osc_sf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tests/sound/oscillator_rig.h"
#include "tests/sound/soundfont_rig.h"
#include "tests/support/plug_rows.h"

namespace osc_sf_test {

namespace {

using O = ug_osc_sf;

// A Soundfont Oscillator with sources on "Gate", "Pitch" and "Velocity", playing a bank it was
// offered before open; both outputs gathered sample by sample, with the states they sent.
class OscSfRig {
 public:
  explicit OscSfRig(SoundFontBank* bank, float pitch = 0.5f, float velocity = 0.8f) {
    set_engine_sample_rate(44100.0f);
    osc_ = make_module<ug_osc_sf>(master, 10);
    for (int32_t p : {O::PN_GATE, O::PN_PITCH, O::PN_VELOCITY}) {
      sources_[p] = make_module<SignalSource>(master, 100);
      osc_->connect(sources_[p]->get_plug(0), osc_->get_plug(p));
    }
    sources_[O::PN_PITCH]->level = pitch;
    sources_[O::PN_VELOCITY]->level = velocity;
    osc_->handover().offer(bank);
    for (int32_t p : {O::PN_GATE, O::PN_PITCH, O::PN_VELOCITY}) sources_[p]->open();
    osc_->open();
  }
  void set(int32_t plug, float value) {
    sources_[plug]->level = value;
    sources_[plug]->get_plug(0)->SetState(master.sample_clock, ST_ONE_OFF);
  }
  void render(int32_t n) {
    master.ProcessPieces(n, [&](int32_t at, int32_t piece) {
      for (int32_t ch = 0; ch < 2; ++ch) {
        const float* block = osc_->get_output_block(ch)->GetBlock();
        out[ch].insert(out[ch].end(), block + at, block + at + piece);
      }
    });
  }
  ug_osc_sf& osc() { return *osc_; }

  TestMaster master{1024};
  std::vector<float> out[2];

 private:
  std::unique_ptr<SignalSource> sources_[8];
  std::unique_ptr<ug_osc_sf> osc_;
};

constexpr float kScale = 1.0f / 131072.0f;  // a 16-bit sample's value at the output

TEST(SoundfontOscillator, ListsItsPlugs) {
  ug_osc_sf o;
  const char* bank_help =
      "Provides external choice of bank. NOTE: Changing bank via external control only works while audio engine "
      "is running";
  const char* patch_help =
      "Provides external choice of patch. NOTE: Changing patch via external control only works while audio engine "
      "is running";
  expect_plug_rows(o, {{"File Name", DR_PARAMETER, DT_TEXT, "", "sf2", 18,
                        "A Soundfont-2 (*.sf2) file. (Use a 'Wave In' module for wave files, *.wav)"},
                       {"Bank", DR_IN, DT_ENUM, "0", "1,2,3", 0, bank_help},
                       {"Patch", DR_IN, DT_ENUM, "0", "1,2,3", 0, patch_help},
                       {"Gate", DR_IN, DT_FSAMPLE, "0", "", 1, "Triggers the sample when greater then 0 V "},
                       {"Pitch", DR_IN, DT_FSAMPLE, "5", "100, 0, 10, 0", 1, "1 Volt per Octave, 5V = Middle A"},
                       {"Velocity", DR_IN, DT_FSAMPLE, "8", "100, 0, 10, 0", 1,
                        "Chooses between velocity-split samples in soundfont file (if any)"},
                       {"Left (mono)", DR_OUT, DT_FSAMPLE, "", "", 0, ""},
                       {"Right", DR_OUT, DT_FSAMPLE, "", "", 0, ""}});
}

// At 5 V with root key 69 the sample plays at its own rate: each output is a stored sample.
TEST(SoundfontOscillator, PlaysTheSampleAtItsOwnRateAndEndsOnce) {
  HeldBank bank(one_zone_bank(ramp_samples(300), 0, 0, 0));
  OscSfRig rig(bank.get());
  rig.render(10);
  rig.set(O::PN_GATE, 1.0f);
  rig.render(400);
  EXPECT_EQ(rig.osc().phase_increment, int64_t{1} << 24);
  for (int i : {3, 50, 200, 295})
    EXPECT_NEAR(rig.out[0][10 + static_cast<size_t>(i)], i * 16 * kScale, 1e-5f) << i;
  EXPECT_EQ(rig.out[0], rig.out[1]);
  // The sample ends at its 300th sample; everything after is silence and the note is over.
  for (size_t i = 10 + 300; i < rig.out[0].size(); ++i) ASSERT_EQ(rig.out[0][i], 0.0f) << i;
  EXPECT_FALSE(rig.osc().playing);
  EXPECT_EQ(rig.osc().get_plug(O::PN_LEFT)->state, ST_STOP);
}

TEST(SoundfontOscillator, PitchPicksTheNearestKeyAndVelocitySplits) {
  // Key 75 and up transposes from its own root; velocity 101 and up plays the second sample.
  sf2_writer::bank b;
  sf2_writer::sample low, high;
  low.data.assign(2000, 1000);
  high.data.assign(2000, 3000);
  b.samples = {low, high};
  b.instruments.push_back({"split",
                           {{{43, sf2_writer::range(0, 74)}, {53, 0}},
                            {{43, sf2_writer::range(75, 127)}, {44, sf2_writer::range(0, 100)}, {53, 0}},
                            {{43, sf2_writer::range(75, 127)}, {44, sf2_writer::range(101, 127)}, {53, 1}}}});
  b.presets.push_back({"Split", 0, 0, {{{41, 0}}}});
  HeldBank bank(b);
  struct note {
    float pitch, velocity, level;
    double semitones;
  };
  // 5.5 V is key 75.5, whose floor is 75; 8 V is velocity 101; 0.7937 (7.937 V) is velocity 100.
  for (const note& n :
       {note{0.55f, 0.8f, 3000.0f, 6.0}, note{0.55f, 0.7937f, 1000.0f, 6.0}, note{0.5f, 0.8f, 1000.0f, 0.0}}) {
    OscSfRig rig(bank.get(), n.pitch, n.velocity);
    rig.set(O::PN_GATE, 1.0f);
    rig.render(200);
    EXPECT_NEAR(rig.out[0][100], n.level * kScale, 1e-4f) << n.pitch << " " << n.velocity;
    EXPECT_NEAR(static_cast<double>(rig.osc().phase_increment), std::exp2(n.semitones / 12.0) * 16777216.0, 2.0);
  }
}

TEST(SoundfontOscillator, ASustainLoopPlaysWhileTheGateIsHighThenRunsToTheEnd) {
  HeldBank bank(one_zone_bank(ramp_samples(400), 100, 200, 3));
  OscSfRig rig(bank.get());
  rig.set(O::PN_GATE, 1.0f);
  rig.render(1000);
  // Still looping between 100 and 200 after 1000 samples.
  EXPECT_TRUE(rig.osc().playing);
  EXPECT_GE(rig.osc().position, 100u);
  EXPECT_LT(rig.osc().position, 200u);
  EXPECT_NEAR(rig.out[0][250], 150 * 16 * kScale, 1e-4f);
  rig.set(O::PN_GATE, 0.0f);
  rig.render(500);
  // At its next pass of the loop end it plays on to the sample's end and stops.
  EXPECT_FALSE(rig.osc().playing);
  EXPECT_NEAR(*std::max_element(rig.out[0].begin() + 1000, rig.out[0].end()), 399 * 16 * kScale, 0.002f);
  EXPECT_EQ(rig.out[0].back(), 0.0f);
}

TEST(SoundfontOscillator, ALeftSampleZonePlaysItsLinkedRightSampleOnBothOutputs) {
  sf2_writer::bank b;
  sf2_writer::sample right, left;
  right.data.assign(500, 2000);
  right.type = 2;
  right.link = 1;
  left.data.assign(500, -2000);
  left.type = 4;
  left.link = 0;
  b.samples = {right, left};
  b.instruments.push_back({"left", {{{53, 1}}}});
  b.presets.push_back({"Left", 0, 0, {{{41, 0}}}});
  HeldBank bank(b);
  OscSfRig rig(bank.get());
  rig.set(O::PN_GATE, 1.0f);
  rig.render(100);
  EXPECT_NEAR(rig.out[0][50], 2000 * kScale, 1e-4f);
  EXPECT_EQ(rig.out[0], rig.out[1]);
}

// Zones whose offsets move the sample outside the data play nothing; a ROM sample raises the
// warning.
TEST(SoundfontOscillator, ZonesOutsideTheDataAndRomSamplesStaySilent) {
  for (const sf2_writer::gens& offsets : {sf2_writer::gens{{4, 100}}, sf2_writer::gens{{12, 5}},
                                          sf2_writer::gens{{0, -5}}, sf2_writer::gens{{1, 200}}}) {
    HeldBank bank(one_zone_bank(ramp_samples(300), 0, 0, 0, offsets));
    OscSfRig rig(bank.get());
    rig.set(O::PN_GATE, 1.0f);
    rig.render(400);
    EXPECT_FALSE(rig.osc().playing);
    EXPECT_EQ(*std::max_element(rig.out[0].begin(), rig.out[0].end()), 0.0f);
  }
  sf2_writer::bank b = one_zone_bank(ramp_samples(10), 0, 0, 0);
  b.samples[0].type = 0x8001;
  b.samples[0].rom_start = 0;
  b.samples[0].rom_end = 100000;
  HeldBank rom(b);
  OscSfRig rig(rom.get());
  rig.set(O::PN_GATE, 1.0f);
  rig.render(100);
  EXPECT_FALSE(rig.osc().playing);
  EXPECT_EQ(rig.osc().get_rom_warning(), 1);
}

// The document offers a new bank (or none) and tells the twin with code 9.
TEST(SoundfontOscillator, TakesTheOfferedBankOnCodeNine) {
  HeldBank first(one_zone_bank(std::vector<int16_t>(5000, 1000), 0, 0, 0));
  HeldBank second(one_zone_bank(std::vector<int16_t>(5000, 3000), 0, 0, 0));
  OscSfRig rig(first.get());
  EXPECT_EQ(first->GetRefCount(), 3);  // the test, the hand-over and the instance
  rig.set(O::PN_GATE, 1.0f);
  rig.render(100);
  EXPECT_NEAR(rig.out[0][50], 1000 * kScale, 1e-4f);
  rig.osc().handover().offer(second.get());
  rig.osc().OnUiNotify(O::kNotifyBankLoaded, 0);
  EXPECT_FALSE(rig.osc().playing);
  EXPECT_EQ(first->GetRefCount(), 1);
  rig.set(O::PN_GATE, 0.0f);
  rig.render(10);
  rig.set(O::PN_GATE, 1.0f);
  rig.render(100);
  EXPECT_NEAR(rig.out[0].back(), 3000 * kScale, 1e-4f);
  rig.osc().handover().offer(nullptr);
  rig.osc().OnUiNotify(O::kNotifyBankLoaded, 0);
  EXPECT_EQ(rig.osc().bank, nullptr);
  EXPECT_EQ(second->GetRefCount(), 1);
}

}  // namespace

}  // namespace osc_sf_test
