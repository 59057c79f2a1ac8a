/*
 * Checks the band-limited wavetables of the oscillators: their harmonic content, their exact bits,
 * the phase increments that select them and their sharing between engines. The sets run from the
 * richest table to the simplest, while the expected tops are listed the other way round. One test
 * measures harmonics by Fourier sums, another rebuilds the tables from their definition and
 * compares bits, and the last opens oscillators on several threads and compares the addresses of
 * their sets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "modules/sound/oscillator.h"
#include "modules/sound/wavetable.h"
#include "tests/sound/oscillator_rig.h"

namespace wavetable_test {

namespace {

// A phase increment is a fraction of a cycle scaled to 2^32, so harmonic top reaches half the
// sample rate at 2^31 / top. The result lies the given number of semitones below that and is
// truncated: top 256 gives about 7.47 million at two semitones and 7.05 million at three.
uint32_t bound(int top, double semitones) {
  return static_cast<uint32_t>(2147483648.0 / top * std::exp2(-semitones / 12.0));
}

// The amplitude of harmonic n in entries 0..511 of a table, on the sine or the cosine basis.
double harmonic_amplitude(const Uwavetable& t, int n, bool cosine) {
  // Projects one cycle onto the chosen basis. Over 512 entries the squared sine or cosine sums to
  // 256 for n from 1 to 255, so the factor 2 / 512 turns the sum into an amplitude.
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
  // The triangle is built from cosines as well, so it is measured on that basis; the sine basis
  // would show nothing.
  const bool cosine = c.kind == wave_kind::cosine || c.kind == wave_kind::triangle;

  for (size_t i = 0; i < set.size(); ++i) {
    const Uwavetable& t = *set[i];
    // Turns the index round: for the saw, table 0 has top 256 and table 1 has top 210.
    const int top = c.tops[c.tops.size() - 1 - i];
    SCOPED_TRACE(testing::Message() << c.name << " table " << i << " top " << top);
    ASSERT_EQ(t.GetSize(), kWavetableEntries);
    EXPECT_TRUE(t.IsFilled());
    EXPECT_EQ(max_increment(t), bound(top, 2));
    // The richest table has no richer neighbour, so it serves increments down to zero.
    if (i == 0) {
      EXPECT_EQ(keep_min_increment(t), 0u);
      EXPECT_EQ(richer_max_increment(t), 0u);
    } else {
      const int richer_top = c.tops[c.tops.size() - i];
      EXPECT_EQ(richer_max_increment(t), bound(richer_top, 2));
      // One semitone under the richer table's own upper bound, so neighbouring ranges overlap. For
      // the saw table with top 210, the range starts near 7.05 million while the table with top
      // 256 reaches up to 7.47 million.
      EXPECT_EQ(keep_min_increment(t), bound(richer_top, 3));
    }
    // The single-precision two pi leaves the continuation a little off the start.
    EXPECT_NEAR(t.GetValue(512), t.GetValue(0), 2e-5);
    EXPECT_NEAR(t.GetValue(513), t.GetValue(1), 2e-5);

    // Harmonic n of the list, index j: amplitude scale x 0.5 x A(n), tapered by its place below
    // the table's top when smoothed; nothing above the top.
    const int count =
        static_cast<int>(std::find(c.harmonics.begin(), c.harmonics.end(), top) - c.harmonics.begin()) + 1;
    // Stops at 255 because harmonic 256 cannot be measured this way: its sine is zero at every one
    // of the 512 entries.
    for (int n = 1; n < 256; ++n) {
      const auto at = std::find(c.harmonics.begin(), c.harmonics.end(), n);
      const int j = static_cast<int>(at - c.harmonics.begin());
      double expected = 0;
      if (at != c.harmonics.end() && j < count) {
        const double a = c.kind == wave_kind::saw ? -1.0 / n : c.kind == wave_kind::triangle ? 1.0 / (n * n) : 1.0;
        // For the smoothed saw table with top 2, harmonic 2 has the taper 0.54 + 0.46 x cos(pi /
        // 2) = 0.54, so its amplitude is 0.64 x 0.5 x (-1 / 2) x 0.54 = -0.0864.
        const double taper = c.smooth ? 0.54 + 0.46 * std::cos((n - 1) * M_PI / count) : 1.0;
        expected = c.scale * 0.5 * a * taper;
      }
      ASSERT_NEAR(harmonic_amplitude(t, n, cosine), expected, 1e-6) << "harmonic " << n;
    }
  }
}

// Each top is the first available harmonic at least sqrt(2) times the one before, and the last
// harmonic closes the list: 5 leads to 8 because 7.07 is needed, and 210 leads to 256 because 297
// does not exist. The triangle follows the same rule over odd numbers, so there 5 leads to 9.
const std::vector<int> kSawTops = {1, 2, 3, 5, 8, 12, 17, 25, 36, 51, 73, 104, 148, 210, 256};
const std::vector<int> kTriangleTops = {1, 3, 5, 9, 13, 19, 27, 39, 57, 81, 115, 163, 231, 255};

// The last number is included when the steps land on it, as 255 does from 1 in steps of 2.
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
      // GoogleTest accepts only letters, digits and underscores in the name of a parameterized
      // case, so the spaces must go.
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

// The sets as their definition reads: every harmonic's wave computed where it is used.
void build_by_definition(wavetable_set& set, const std::vector<int>& harmonics,
                         const std::vector<double>& amplitudes, bool cosine, bool smooth) {
  // These single-precision constants are part of the definition: a more exact pi would change low
  // bits and break the comparison.
  const long double two_pi = 6.2831855f;
  const double pi = 3.1415927f;
  const int count = static_cast<int>(harmonics.size());
  for (int m = 0;;) {
    // Here m is the index of this table's top harmonic and k that of the next one. For the saw, m
    // = 2 is harmonic 3, and k moves past 4, which is below 4.24, to 5. At the last harmonic k
    // equals count, which ends the loop after its table is stored.
    int k = m + 1;
    if (m != count - 1)
      while (harmonics[k] < std::sqrt(2.0) * harmonics[m] && k < count - 1) ++k;
    auto table = std::make_unique<Uwavetable>();
    table->SetSize(kWavetableEntries);
    for (int v = 0; v < kWavetableEntries; ++v) {
      long double sum = 0;
      // Adds the highest harmonic first. Floating-point sums depend on their order, so turning the
      // loop round could change the last bits.
      for (int j = m; j >= 0; --j) {
        const double taper = smooth ? 0.54 + 0.46 * std::cos((harmonics[j] - 1) * pi / (m + 1)) : 1.0;
        const long double x = static_cast<long double>(harmonics[j]) * v * two_pi / 512;
        sum += amplitudes[j] * taper * (cosine ? std::cos(x) : std::sin(x));
      }
      table->SetValue(v, static_cast<float>(sum));
    }
    // Tables are made from the simplest to the richest, so inserting at the front leaves the
    // richest first, as in the built sets.
    set.insert(set.begin(), std::move(table));
    if (k >= count) break;
    m = k;
  }
}

TEST(Wavetable, TheBuiltSetsHoldTheValuesOfTheirDefinitionBitForBit) {
  // The sets a process copies from the ones compiled in, checked against the definition; the
  // computed ones must agree with them to the bit, selectors too.
  oscillator_wavetables sets, computed;
  sets.build();
  computed.compute();
  EXPECT_TRUE(sets.IsFilled());
  for (size_t s = 0; s < 4; ++s) {
    const wavetable_set &built = *sets.sets()[s], &fresh = *computed.sets()[s];
    ASSERT_EQ(built.size(), fresh.size()) << "set " << s;
    for (size_t t = 0; t < built.size(); ++t) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(built[t]->selector[i], fresh[t]->selector[i]) << s << " " << t;
      // Comparing bit patterns is stricter than comparing floats: it also tells -0.0 from 0.0.
      for (int v = 0; v < kWavetableEntries; ++v)
        ASSERT_EQ(std::bit_cast<uint32_t>(built[t]->GetValue(v)), std::bit_cast<uint32_t>(fresh[t]->GetValue(v)))
            << "set " << s << " table " << t << " entry " << v;
    }
  }
  std::vector<int> saw = numbers(1, 256, 1), triangle = numbers(1, 255, 2);
  std::vector<double> saw_amplitudes, triangle_amplitudes;
  for (int n : saw) saw_amplitudes.push_back(-1.0 / n * (0.64 * 0.5));
  for (int n : triangle) triangle_amplitudes.push_back(1.0 / (static_cast<double>(n) * n) * (0.81 * 0.5));
  // Holds a reference to the built set, so sets must outlive cases; the defined side starts empty
  // and is filled by index below, in the same order as this list.
  struct expected_set {
    const wavetable_set& built;
    wavetable_set defined;
  } cases[] = {{sets.sine, {}}, {sets.saw_smooth, {}}, {sets.saw, {}}, {sets.triangle, {}}};
  build_by_definition(cases[0].defined, {1}, {0.5}, false, true);
  build_by_definition(cases[1].defined, saw, saw_amplitudes, false, true);
  build_by_definition(cases[2].defined, saw, saw_amplitudes, false, false);
  build_by_definition(cases[3].defined, triangle, triangle_amplitudes, true, false);
  for (const auto& c : cases) {
    ASSERT_EQ(c.built.size(), c.defined.size());
    for (size_t t = 0; t < c.built.size(); ++t)
      for (int v = 0; v < kWavetableEntries; ++v)
        ASSERT_EQ(std::bit_cast<uint32_t>(c.built[t]->GetValue(v)),
                  std::bit_cast<uint32_t>(c.defined[t]->GetValue(v)))
            << "table " << t << " entry " << v;
  }
}

TEST(Wavetable, SineTableIsHalfASineAndTheSilentTableTakesOverAboveIt) {
  oscillator_wavetables sets;
  sets.build();
  ASSERT_EQ(sets.sine.size(), 1u);
  for (int v = 0; v < kWavetableEntries; ++v)
    ASSERT_NEAR(sets.sine[0]->GetValue(v), 0.5 * std::sin(2 * M_PI * v / 512), 1e-6) << v;

  const Uwavetable& silent = sets.silent;
  ASSERT_EQ(silent.GetSize(), kWavetableEntries);
  for (int v = 0; v < kWavetableEntries; ++v) ASSERT_EQ(silent.GetValue(v), 0.0f);
  EXPECT_EQ(max_increment(silent), 0xFFFFFFFFu);
  // The silent table begins exactly where the sine table ends, without the semitone of overlap
  // found inside a set, and its upper bound is the largest 32-bit increment.
  EXPECT_EQ(keep_min_increment(silent), max_increment(*sets.sine[0]));
  EXPECT_EQ(richer_max_increment(silent), max_increment(*sets.sine[0]));
}

TEST(Wavetable, EnginesOpeningAtOnceShareOneBuildOfTheSets) {
  // Several engines, each on its own thread, open oscillators at the same moment.
  constexpr int kEngines = 6;
  // Sized before the threads start, so each thread writes only its own elements, nothing is
  // reallocated and no lock is needed.
  std::vector<const oscillator_wavetables*> seen(kEngines), seen_by_companion(kEngines);
  std::vector<const Uwavetable*> playing(kEngines);
  std::vector<float> first_sample(kEngines);
  // The engines live until the sets are compared: sets freed with the last engine could be built
  // again at the same address.
  std::vector<std::unique_ptr<OscillatorRig>> rigs(kEngines);
  set_engine_sample_rate(44100.0f);
  {
    std::vector<std::thread> threads;
    for (int e = 0; e < kEngines; ++e) {
      threads.emplace_back([&, e] {
        rigs[e] = std::make_unique<OscillatorRig>(44100.0f);
        OscillatorRig& rig = *rigs[e];
        ug_oscillator2* companion = rig.add_companion(ug_oscillator2::WF_SAW, 20);
        const std::vector<float> out = rig.render(kEngineBlockSize);
        seen[e] = &rig.osc().wavetables();
        seen_by_companion[e] = &companion->wavetables();
        playing[e] = rig.osc().current_table();
        first_sample[e] = out[kEngineBlockSize - 1];
        bool in_set = false;
        // The table being played must belong to the shared smoothed saw set, not to a private
        // copy.
        for (const auto& t : seen[e]->saw_smooth) in_set = in_set || t.get() == playing[e];
        EXPECT_TRUE(in_set);
      });
    }
    // The results may be compared only after the joins, when every thread has finished writing.
    for (auto& t : threads) t.join();
  }
  for (int e = 0; e < kEngines; ++e) {
    EXPECT_EQ(seen_by_companion[e], seen[e]);
    EXPECT_EQ(seen[e], seen[0]);
    EXPECT_EQ(first_sample[e], first_sample[0]);
  }
}

}  // namespace

}  // namespace wavetable_test
