#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "modules/sound/freq_anal.h"
#include "tests/sound/filter_rig.h"
#include "tests/sound/response_probe.h"

namespace freq_anal_test {

namespace {

using F = ug_freq_anal;
constexpr double kRate = 44100.0;
using Frame = std::pair<std::vector<float>, std::vector<float>>;

TEST(FreqAnalyser, ListsItsPlugsInOrder) {
  F analyser;
  expect_plug_rows(
      analyser, {{"Signal in", DR_IN, DT_FSAMPLE, "0", "", IO_NEVER_POLYPHONIC, ""},
                 {"Frequency Scale", DR_PARAMETER, DT_ENUM, "1", "Linear, Log", 0, "Changes Frequency scaling"}});
}

// The panel's side: a frame ready is taken whole, and only once.
Frame take(F& analyser) {
  Frame f{std::vector<float>(spectrum_frame::kLinearPoints), std::vector<float>(spectrum_frame::kLogPoints)};
  EXPECT_TRUE(analyser.display().take(f.first.data(), f.second.data()));
  EXPECT_FALSE(analyser.display().take(f.first.data(), f.second.data()));
  return f;
}

TEST(FreqAnalyser, TransformsAsTheDirectSums) {
  std::vector<float> data(64);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(std::sin(0.3 * i * i) + 0.1 * i);
  const std::vector<float> x = data;
  F::real_fft(data.data(), 64);
  const auto sum = [&](int k) {
    std::complex<double> s = 0;
    for (int i = 0; i < 64; ++i) s += static_cast<double>(x[i]) * std::polar(1.0, 2 * kProbePi * k * i / 64);
    return s;
  };
  EXPECT_NEAR(data[0], sum(0).real(), 1e-3);
  EXPECT_NEAR(data[1], sum(32).real(), 1e-3);
  for (int k = 1; k < 32; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(std::abs(std::complex<double>(data[2 * k], data[2 * k + 1])), std::abs(sum(k)), 1e-3);
  }
}

// A full-scale sine at the centre of bin 40 peaks there; each frame moves the display a quarter
// of the way to it. A frame is analysed only after the panel has taken the last one.
TEST(FreqAnalyser, ASineAtABinCentrePeaksThereAndTheDisplayConverges) {
  FilterRig<F> rig({});
  rig.stream(F::PN_SIGNAL_IN, sine_wave(40 * kRate / 1024, kRate, 1.0f));
  rig.render(1024);
  Frame first = take(rig.filter());
  // The Hann window's gain: the bin's magnitude is a quarter of the frame's length.
  const double peak = 10 * std::log10(256 * 0.008398438);
  EXPECT_NEAR(first.first[40], (3 * spectrum_frame::kSilence + peak) / 4, 0.01);
  EXPECT_EQ(std::max_element(first.first.begin(), first.first.end()) - first.first.begin(), 40);
  rig.render(3000);  // one frame: the next starts only after the panel took the first
  Frame second = take(rig.filter());
  EXPECT_NEAR(second.first[40] - peak, (first.first[40] - peak) * 0.75, 0.01);
  // A frame starts with the stretch after the one in which the panel's take was seen.
  for (int i = 0; i < 20; ++i) {
    rig.render(1024 + kEngineBlockSize);
    take(rig.filter());
  }
  rig.render(1024 + kEngineBlockSize);
  EXPECT_NEAR(take(rig.filter()).first[40], peak, 0.5);
}

// Silence gives the floor in every column; the columns span 11 octaves from 10 Hz, so the one
// that holds a 1 kHz sine is column 48 x log2(100), about 319.
TEST(FreqAnalyser, LogColumnsCoverElevenOctavesFromTenHertz) {
  FilterRig<F> silent({});
  silent.render(1024);
  const Frame quiet = take(silent.filter());
  const float floor = static_cast<float>(10 * std::log10(1e-11 * 0.1025390625));
  EXPECT_TRUE(std::all_of(quiet.second.begin(), quiet.second.end(),
                          [&](float v) { return std::fabs(v - floor) < 1e-3f; }));

  FilterRig<F> tone({});
  tone.stream(F::PN_SIGNAL_IN, sine_wave(1000, kRate, 1.0f));
  tone.render(1024);
  const Frame loud = take(tone.filter());
  const auto top = std::max_element(loud.second.begin(), loud.second.end()) - loud.second.begin();
  EXPECT_NEAR(static_cast<double>(top), 528.0 / 11 * std::log2(100.0), 4.0);
}

}  // namespace

}  // namespace freq_anal_test
