#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "modules/sound/oscillator.h"
#include "modules/sound/wavetable.h"
#include "tests/sound/oscillator_rig.h"

namespace {

uint32_t bound(int top, double semitones) {
  return static_cast<uint32_t>(2147483648.0 / top * std::exp2(-semitones / 12.0));
}

// The amplitude of harmonic n in entries 0..511 of a table, on the sine or the cosine basis.
double harmonic_amplitude(const Uwavetable& t, int n, bool cosine) {
  double sum = 0;
  for (int v = 0; v < 512; ++v) {
    const double x = 2 * M_PI * n * v / 512;
    sum += t.GetValue(v) * (cosine ? std::cos(x) : std::sin(x));
  }
  return sum * 2 / 512;
}

struct set_case {
  const char* name;
  wave_kind kind;
  bool smooth;
  std::vector<int> tops;  // simplest to richest
  std::vector<int> harmonics;
  double scale;
};

class WavetableSetTest : public ::testing::TestWithParam<set_case> {};

TEST_P(WavetableSetTest, TablesHoldEveryHarmonicUpToTheirTopWithBoundsTwoSemitonesUnderHalfTheRate) {
  const set_case& c = GetParam();
  wavetable_set set;
  build_wavetable_set(set, c.kind, c.smooth);
  ASSERT_EQ(set.size(), c.tops.size());
  const bool cosine = c.kind == wave_kind::cosine || c.kind == wave_kind::triangle;

  for (size_t i = 0; i < set.size(); ++i) {
    const Uwavetable& t = *set[i];
    const int top = c.tops[c.tops.size() - 1 - i];
    SCOPED_TRACE(testing::Message() << c.name << " table " << i << " top " << top);
    ASSERT_EQ(t.GetSize(), kWavetableEntries);
    EXPECT_TRUE(t.IsFilled());
    EXPECT_EQ(max_increment(t), bound(top, 2));
    if (i == 0) {
      EXPECT_EQ(keep_min_increment(t), 0u);
      EXPECT_EQ(richer_max_increment(t), 0u);
    } else {
      const int richer_top = c.tops[c.tops.size() - i];
      EXPECT_EQ(richer_max_increment(t), bound(richer_top, 2));
      EXPECT_EQ(keep_min_increment(t), bound(richer_top, 3));
    }
    // The single-precision two pi leaves the continuation a little off the start.
    EXPECT_NEAR(t.GetValue(512), t.GetValue(0), 2e-5);
    EXPECT_NEAR(t.GetValue(513), t.GetValue(1), 2e-5);

    // Harmonic n of the list, index j: amplitude scale x 0.5 x A(n), tapered by its place below
    // the table's top when smoothed; nothing above the top.
    const int count = static_cast<int>(std::find(c.harmonics.begin(), c.harmonics.end(), top) - c.harmonics.begin()) + 1;
    for (int n = 1; n < 256; ++n) {
      const auto at = std::find(c.harmonics.begin(), c.harmonics.end(), n);
      const int j = static_cast<int>(at - c.harmonics.begin());
      double expected = 0;
      if (at != c.harmonics.end() && j < count) {
        const double a = c.kind == wave_kind::saw ? -1.0 / n : c.kind == wave_kind::triangle ? 1.0 / (n * n) : 1.0;
        const double taper = c.smooth ? 0.54 + 0.46 * std::cos((n - 1) * M_PI / count) : 1.0;
        expected = c.scale * 0.5 * a * taper;
      }
      ASSERT_NEAR(harmonic_amplitude(t, n, cosine), expected, 1e-6) << "harmonic " << n;
    }
  }
}

const std::vector<int> kSawTops = {1, 2, 3, 5, 8, 12, 17, 25, 36, 51, 73, 104, 148, 210, 256};
const std::vector<int> kTriangleTops = {1, 3, 5, 9, 13, 19, 27, 39, 57, 81, 115, 163, 231, 255};

std::vector<int> numbers(int first, int last, int step) {
  std::vector<int> v;
  for (int n = first; n <= last; n += step) v.push_back(n);
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WavetableSetTest,
    ::testing::Values(set_case{"sine", wave_kind::sine, true, {1}, {1}, 1.0},
                      set_case{"cosine", wave_kind::cosine, true, {1}, {1}, 1.0},
                      set_case{"smoothed saw", wave_kind::saw, true, kSawTops, numbers(1, 256, 1), 0.64},
                      set_case{"plain saw", wave_kind::saw, false, kSawTops, numbers(1, 256, 1), 0.64},
                      set_case{"triangle", wave_kind::triangle, false, kTriangleTops, numbers(1, 255, 2), 0.81}),
    [](const auto& param_info) {
      std::string name = param_info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST(Wavetable, SineTableIsHalfASineAndTheSilentTableTakesOverAboveIt) {
  const oscillator_wavetables& sets = ug_oscillator2::shared_wavetables();
  ASSERT_EQ(sets.sine.size(), 1u);
  for (int v = 0; v < kWavetableEntries; ++v)
    ASSERT_NEAR(sets.sine[0]->GetValue(v), 0.5 * std::sin(2 * M_PI * v / 512), 1e-6) << v;

  const Uwavetable& silent = sets.silent;
  ASSERT_EQ(silent.GetSize(), kWavetableEntries);
  for (int v = 0; v < kWavetableEntries; ++v) ASSERT_EQ(silent.GetValue(v), 0.0f);
  EXPECT_EQ(max_increment(silent), 0xFFFFFFFFu);
  EXPECT_EQ(keep_min_increment(silent), max_increment(*sets.sine[0]));
  EXPECT_EQ(richer_max_increment(silent), max_increment(*sets.sine[0]));
}

TEST(Wavetable, SharedSetsAreBuiltOnceForEveryInstanceOpeningAtOnce) {
  // Several engines, each on its own thread, open an oscillator at the same moment.
  constexpr int kEngines = 6;
  std::vector<const oscillator_wavetables*> seen(kEngines);
  std::vector<const Uwavetable*> playing(kEngines);
  set_engine_sample_rate(44100.0f);
  {
    std::vector<std::thread> threads;
    for (int e = 0; e < kEngines; ++e) {
      threads.emplace_back([&, e] {
        seen[e] = &ug_oscillator2::shared_wavetables();
        OscillatorRig rig(44100.0f);
        rig.render(kEngineBlockSize);
        playing[e] = rig.osc().current_table();
      });
    }
    for (auto& t : threads) t.join();
  }
  const oscillator_wavetables* sets = &ug_oscillator2::shared_wavetables();
  for (int e = 0; e < kEngines; ++e) {
    EXPECT_EQ(seen[e], sets);
    // Every engine plays the one table of the shared saw set that suits 440 Hz.
    EXPECT_EQ(playing[e], playing[0]);
  }
  bool in_set = false;
  for (const auto& t : sets->saw_smooth) in_set = in_set || t.get() == playing[0];
  EXPECT_TRUE(in_set);
}

}  // namespace
