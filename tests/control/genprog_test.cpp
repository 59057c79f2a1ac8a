// The genetic programmer's modules: their plugs, the bands of the spectrogram at 44.1 kHz, and
// what a frame of silence and of a tone becomes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "modules/control/ug_genprog.h"
#include "modules/control/ug_genprog_trigger.h"
#include "tests/support/plug_rows.h"

namespace {

TEST(GenProg, ListsItsPlugs) {
  ug_genprog ear;
  expect_plug_rows(ear, {{"Original", DR_IN, DT_FSAMPLE, "0", "", 0, ""},
                         {"Clone", DR_IN, DT_FSAMPLE, "0", "", 0, ""},
                         {"Mode", DR_PARAMETER, DT_ENUM, "0", "Program,Compare", 0, ""}});
  ug_genprog_trigger trigger;
  expect_plug_rows(trigger, {{"MIDI Out(Original)", DR_OUT, DT_MIDI, "", "", 0, ""},
                             {"MIDI Out(Clone)", DR_OUT, DT_MIDI, "", "", 0, ""}});
}

TEST(GenProg, BandsRiseInEqualRatiosFrom40HzToHalfTheRate) {
  const std::vector<int32_t> bands = ug_genprog::band_map(44100.0f);
  ASSERT_EQ(bands.size(), 512u);
  struct bin_band {
    int bin, band;
  };
  for (const bin_band& c : std::vector<bin_band>{{0, -1}, {1, 2}, {2, 31}, {511, 255}}) {
    SCOPED_TRACE(c.bin);
    EXPECT_EQ(bands[static_cast<size_t>(c.bin)], c.band);
  }
  EXPECT_TRUE(std::is_sorted(bands.begin(), bands.end()));
  // No rate makes a bin fall outside the 256 bands.
  for (float rate : {8000.0f, 96000.0f, 192000.0f}) {
    const std::vector<int32_t> at_rate = ug_genprog::band_map(rate);
    EXPECT_LE(*std::max_element(at_rate.begin(), at_rate.end()), 255) << rate;
  }
}

TEST(GenProg, SilenceGivesZeroInEveryBandAndAToneLightsItsOwn) {
  ug_genprog ear;
  ear.prepare_analysis(44100.0f);
  std::vector<float> samples(ug_genprog::kWindow, 0.0f);
  std::vector<float> bands(genprog_spectrograms::kBands, -1.0f);
  ear.analyse(samples.data(), bands.data());
  EXPECT_TRUE(std::all_of(bands.begin(), bands.end(), [](float v) { return v == 0.0f; }));

  // 1 kHz is nearest bin 23, which opens bands 129 and 130 and shares its power between them;
  // bin 1 likewise shares its power among bands 0 to 2.
  for (int i = 0; i < ug_genprog::kWindow; ++i)
    samples[static_cast<size_t>(i)] = static_cast<float>(std::sin(2 * std::numbers::pi * 1000.0 * i / 44100.0));
  ear.analyse(samples.data(), bands.data());
  const auto loudest = std::max_element(bands.begin(), bands.end()) - bands.begin();
  EXPECT_EQ(loudest, 129);
  EXPECT_EQ(bands[130], bands[129]);
  EXPECT_GT(bands[129], 0.5f);
  EXPECT_EQ(bands[0], bands[2]);
  EXPECT_EQ(bands[1], bands[2]);
}

}  // namespace
