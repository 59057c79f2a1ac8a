// The genetic programmer's modules: their plugs, the bands of the spectrogram at 44.1 kHz, and
// what a frame of silence and of a tone becomes; its panel: the clicks, the fitness colours, the
// scoring and the selection window's walk, and no twin without a clone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "controls/gen_prog.h"
#include "gui/visual_ob.h"
#include "modules/control/ug_genprog.h"
#include "modules/control/ug_genprog_trigger.h"
#include "tests/control/record_rig.h"
#include "tests/support/plug_rows.h"

namespace genprog_test {

namespace {

// Checks the spectrum analysis and the panel that displays it. The analysis tests go from the
// table that assigns bins to bands, through prepare_analysis, to what analyse makes of known
// samples. The panel tests build a panel in the record fixture and drive it by clicks, by values
// written straight into its capture and reference stores, and by finished tests. bare_host gives
// that panel a fixed face of 128 by 100, on which the click and pixel positions rest.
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
  // Half of 44100 over 512 bins makes a bin 43.07 Hz wide. The rows fit floor(256 * ln(f / 40) /
  // ln(22050 / 40)): bin 2 is 86.13 Hz and gives 31.1, so band 31, while bin 0 lies below 40 Hz
  // and gets -1 for no band.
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
  // Filled with -1 so that a band analyse leaves unwritten cannot pass for silence.
  std::vector<float> bands(genprog_spectrograms::kBands, -1.0f);
  ear.analyse(samples.data(), bands.data());
  EXPECT_TRUE(std::all_of(bands.begin(), bands.end(), [](float v) { return v == 0.0f; }));

  // 1 kHz is nearest bin 23, which opens bands 129 and 130 and shares its power between them;
  // bin 1 likewise shares its power among bands 0 to 2.
  for (int i = 0; i < ug_genprog::kWindow; ++i)
    samples[static_cast<size_t>(i)] = static_cast<float>(std::sin(2 * std::numbers::pi * 1000.0 * i / 44100.0));
  ear.analyse(samples.data(), bands.data());
  const auto loudest = std::max_element(bands.begin(), bands.end()) - bands.begin();
  // max_element returns the first of equal values, so the tie between bands 129 and 130 gives 129.
  EXPECT_EQ(loudest, 129);
  EXPECT_EQ(bands[130], bands[129]);
  EXPECT_GT(bands[129], 0.5f);
  EXPECT_EQ(bands[0], bands[2]);
  EXPECT_EQ(bands[1], bands[2]);
}

class GenProgPanel : public record_rig::Records {};

class bare_host : public CVisualOb {
 public:
  void Draw(ui::canvas&) override {}
  ui::rect GetLocalRect() override { return {0, 0, 128, 100}; }
  void OnNotify(Notifier*, int, intptr_t) override {}
};

TEST_F(GenProgPanel, ClicksPickTheBandAndStepTheDisplay) {
  auto* panel = add<Ctl_GenProg>("GenProg");
  bare_host host;
  panel->OnLButtonDown(host, 0, {10, 50});
  // The height of 100 spans 256 bands, so y = 50 picks 50 * 256 / 100 = 128.
  EXPECT_EQ(panel->GetSelectedBand(), 128);
  const int32_t start = panel->GetDisplayMode();
  std::vector<int32_t> modes;
  for (int i = 0; i < 4; ++i) {
    panel->OnLButtonDown(host, 0, {100, 20});
    modes.push_back(panel->GetDisplayMode());
  }
  // The display starts at 1 and wraps from 3 to 0, so four clicks come back to the start.
  EXPECT_EQ(modes, (std::vector<int32_t>{2, 3, 0, 1}));
  EXPECT_EQ(modes.back(), start);
  panel->OnLButtonDown(host, 0, {100, 95});  // "<STOP>"
  EXPECT_EQ(panel->GetDisplayMode(), start);
  EXPECT_EQ(panel->GetSelectedBand(), 128);
}

TEST_F(GenProgPanel, TheFaceDrawsTheCaptureOrItsDifferenceFromTheReference) {
  auto* panel = add<Ctl_GenProg>("GenProg");
  bare_host host;
  const auto at = [](int frame, int band) { return static_cast<size_t>(frame * Ctl_GenProg::kBands + band); };
  // Bands 255 and 202 are the last of their rows (99 and 78), which later bands cover.
  panel->CaptureStore()[at(0, 255)] = 1.0f;
  panel->CaptureStore()[at(10, 202)] = 0.5f;
  panel->ReferenceStore()[at(10, 202)] = 0.1f;
  panel->CaptureStore()[at(20, 201)] = 1.0f;
  ui::canvas dc(128, 100, ui::rgb(0, 0, 0));
  panel->OnPaint(host, dc);  // "Current test"
  EXPECT_EQ(dc.pixel(1, 99), ui::rgb(255, 0, 255));
  EXPECT_EQ(dc.pixel(11, 78), ui::rgb(127, 63, 63));
  // Frame 20 holds 1.0 in band 201, but bands 201 and 202 both fall on row 78 (78.5 and 78.9) and
  // the later, empty band 202 is drawn over it.
  EXPECT_EQ(dc.pixel(21, 78), ui::rgb(0, 0, 0));
  // Two clicks take the display from 1 to 3.
  panel->OnLButtonDown(host, 0, {100, 20});
  panel->OnLButtonDown(host, 0, {100, 20});
  dc.fill_rect({0, 0, 128, 100}, ui::rgb(0, 0, 0));
  panel->OnPaint(host, dc);  // "Error": |0.5 - 0.1| (just under 0.4 in floats) at x = floor(1.28 * 10)
  EXPECT_EQ(dc.pixel(12, 78), ui::rgb(101, 101, 0));
  EXPECT_EQ(dc.pixel(11, 78), ui::rgb(0, 0, 0));
}

TEST_F(GenProgPanel, FitnessIsDrawnDarkerTheWorseItIs) {
  struct fitness_entry {
    float fitness;
    int32_t entry;
  };
  // The entries fit 100 * (-log10(|fitness|) - 1), held to 0 to 99: -0.05 gives 30.1 and so 30,
  // -0.01 gives 100 and is held to 99. Zero has no finite logarithm and takes the best entry.
  for (const fitness_entry& c : std::vector<fitness_entry>{
           {-0.01f, 99}, {-0.1f, 0}, {-1.0f, 0}, {-10000.0f, 0}, {0.0f, 99}, {-0.05f, 30}}) {
    SCOPED_TRACE(c.fitness);
    EXPECT_EQ(Ctl_GenProg::PaletteIndex(c.fitness), c.entry);
  }
}

TEST_F(GenProgPanel, EachTestIsScoredAndTheWindowWalksTheGrid) {
  auto* panel = add<Ctl_GenProg>("GenProg");
  std::fill_n(panel->CaptureStore(), Ctl_GenProg::kFrames * Ctl_GenProg::kBands, 0.5f);
  panel->TestFinished();
  // The score is the size of the difference with its sign turned, averaged and not summed over the
  // cells: 0.5 everywhere gives -0.5, and 0 would be a perfect match.
  EXPECT_FLOAT_EQ(panel->GetFitness(0), -0.5f);
  EXPECT_EQ(panel->GetTestsDone(), 1);
  std::vector<std::pair<int32_t, int32_t>> corners = {{panel->GetWindowColumn(), panel->GetWindowRow()}};
  for (int i = 1; i < 16; ++i) {
    panel->TestFinished();
    corners.emplace_back(panel->GetWindowColumn(), panel->GetWindowRow());
  }
  std::vector<std::pair<int32_t, int32_t>> expected;
  for (int row : {0, 3, 6, 9})
    for (int column : {0, 3, 6, 9}) expected.emplace_back(column, row);
  // The first corner is recorded after one finished test, when the window has already left (0, 0).
  // The expected walk therefore starts at (3, 0) and ends with the wrap back to (0, 0) after the
  // sixteenth test.
  expected.push_back(expected.front());
  expected.erase(expected.begin());
  EXPECT_EQ(corners, expected);
}

TEST_F(GenProgPanel, WithoutASynthAtCloneThereIsNoTwin) {
  auto* panel = add<Ctl_GenProg>("GenProg");
  EXPECT_EQ(panel->CreateDspUnit(), nullptr);
  EXPECT_EQ(panel->GetCloneModule(), nullptr);
}

}  // namespace

}  // namespace genprog_test
