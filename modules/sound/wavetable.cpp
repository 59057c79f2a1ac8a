#include "modules/sound/wavetable.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

struct harmonic_list {
  std::vector<int32_t> numbers;
  std::vector<double> amplitudes;  // already multiplied by scale x 0.5
  bool cosine_basis;
};

harmonic_list harmonics_of(wave_kind kind) {
  harmonic_list h;
  double scale = 1.0;
  switch (kind) {
    case wave_kind::sine:
    case wave_kind::cosine:
      h.numbers = {1};
      h.amplitudes = {1.0};
      h.cosine_basis = kind == wave_kind::cosine;
      break;
    case wave_kind::saw:
      for (int32_t n = 1; n <= 256; ++n) {
        h.numbers.push_back(n);
        h.amplitudes.push_back(-1.0 / n);
      }
      scale = 0.64;
      h.cosine_basis = false;
      break;
    case wave_kind::triangle:
      for (int32_t n = 1; n <= 255; n += 2) {
        h.numbers.push_back(n);
        h.amplitudes.push_back(1.0 / (static_cast<double>(n) * n));
      }
      scale = 0.81;
      h.cosine_basis = true;
      break;
  }
  for (double& a : h.amplitudes) a *= scale * 0.5;
  return h;
}

uint32_t increment_bound(int32_t harmonic, double semitones_below) {
  return static_cast<uint32_t>(2147483648.0 / harmonic * std::exp2(-semitones_below / 12.0));
}

}  // namespace

wave_basis::wave_basis() {
  const long double two_pi = 6.2831855f;  // part of the wave's definition
  for (int32_t h = 0; h < kTurns; ++h) {
    turn_sin_[h] = std::sin(h * two_pi);
    turn_cos_[h] = std::cos(h * two_pi);
  }
  for (int32_t l = 0; l < 512; ++l) {
    step_sin_[l] = std::sin(l * two_pi / 512);
    step_cos_[l] = std::cos(l * two_pi / 512);
  }
  for (int32_t m = 0; m < kHalfTurns; ++m) {
    half_turn_sin_[m] = std::sin(static_cast<long double>(256 * m) * two_pi / 512);
    quarter_turn_cos_[m] = std::cos(static_cast<long double>(256 * m + 128) * two_pi / 512);
  }
}

long double wave_basis::at(int32_t n, int32_t v, bool cosine) const {
  const int32_t k = n * v;
  const int32_t h = k >> 9, l = k & 511;
  if (cosine) {
    if ((k & 255) == 128) return quarter_turn_cos_[k >> 8];
    return turn_cos_[h] * step_cos_[l] - turn_sin_[h] * step_sin_[l];
  }
  if ((k & 255) == 0) return half_turn_sin_[k >> 8];
  return turn_sin_[h] * step_cos_[l] + turn_cos_[h] * step_sin_[l];
}

namespace {

struct set_to_build {
  wavetable_set* set;
  bool smooth;
};

// A set's tables, empty, with their bounds, and each table's harmonics' weights, richest last.
struct set_plan {
  std::vector<int32_t> tops;  // index of each table's top harmonic, simplest first
  std::vector<std::vector<double>> weights;
};

set_plan plan_set(wavetable_set& set, const harmonic_list& h, bool smooth) {
  const int32_t count = static_cast<int32_t>(h.numbers.size());
  set.clear();
  set_plan plan;
  const double pi = 3.1415927f;
  int32_t m = 0;
  for (;;) {
    // The next table starts at least half an octave above this one's top harmonic.
    int32_t k = m + 1;
    if (m != count - 1)
      while (h.numbers[k] < std::sqrt(2.0) * h.numbers[m] && k < count - 1) ++k;

    set.insert(set.begin(), std::make_unique<Uwavetable>());
    Uwavetable& table = *set.front();
    table.SetSize(kWavetableEntries);
    table.selector[WT_MAX_INCREMENT] = increment_bound(h.numbers[m], 2.0);
    if (set.size() > 1) {
      Uwavetable& simpler = *set[1];
      simpler.selector[WT_RICHER_MAX_INCREMENT] = table.selector[WT_MAX_INCREMENT];
      simpler.selector[WT_KEEP_MIN_INCREMENT] = increment_bound(h.numbers[m], 3.0);
    }
    plan.tops.push_back(m);
    plan.weights.emplace_back(static_cast<size_t>(m) + 1);
    for (int32_t j = 0; j <= m; ++j) {
      const double taper = smooth ? 0.54 + 0.46 * std::cos((h.numbers[j] - 1) * pi / (m + 1)) : 1.0;
      plan.weights.back()[j] = h.amplitudes[j] * taper;
    }

    if (k >= count) break;
    m = k;
  }
  set.front()->selector[WT_RICHER_MAX_INCREMENT] = 0;
  set.front()->selector[WT_KEEP_MIN_INCREMENT] = 0;
  return plan;
}

// Entries first to first + 3 of every table: each table's sum of its harmonics from the top one
// down, four entries side by side. Each sum adds the same terms in the same order as one entry
// alone would; side by side, the sums do not wait on one another.
void sum_four_entries(int32_t first, const long double* waves, int32_t count, wavetable_set& set,
                      const set_plan& plan) {
  const size_t tables = plan.tops.size();
  const long double *w0 = waves, *w1 = waves + count, *w2 = waves + 2 * count, *w3 = waves + 3 * count;
  for (size_t t = 0; t < tables; ++t) {
    const double* weight = plan.weights[t].data();
    long double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int32_t j = plan.tops[t]; j >= 0; --j) {
      s0 += weight[j] * w0[j];
      s1 += weight[j] * w1[j];
      s2 += weight[j] * w2[j];
      s3 += weight[j] * w3[j];
    }
    Uwavetable& table = *set[tables - 1 - t];
    table.SetValue(first, static_cast<float>(s0));
    table.SetValue(first + 1, static_cast<float>(s1));
    table.SetValue(first + 2, static_cast<float>(s2));
    table.SetValue(first + 3, static_cast<float>(s3));
  }
}

void sum_entry(int32_t v, const long double* wave, wavetable_set& set, const set_plan& plan) {
  const size_t tables = plan.tops.size();
  for (size_t t = 0; t < tables; ++t) {
    const double* weight = plan.weights[t].data();
    long double sum = 0;
    for (int32_t j = plan.tops[t]; j >= 0; --j) sum += weight[j] * wave[j];
    set[tables - 1 - t]->SetValue(v, static_cast<float>(sum));
  }
}

// The sets of one kind in one pass: each harmonic's wave at an entry is the same for all of them.
void build_sets(wave_kind kind, const std::vector<set_to_build>& sets, const wave_basis& basis) {
  const harmonic_list h = harmonics_of(kind);
  const int32_t count = static_cast<int32_t>(h.numbers.size());
  std::vector<set_plan> plans;
  for (const set_to_build& s : sets) plans.push_back(plan_set(*s.set, h, s.smooth));

  constexpr int32_t kSideBySide = 4;
  std::vector<long double> waves(static_cast<size_t>(kSideBySide) * count);
  for (int32_t v = 0; v < kWavetableEntries; v += kSideBySide) {
    const int32_t entries = std::min(kSideBySide, kWavetableEntries - v);
    for (int32_t e = 0; e < entries; ++e)
      for (int32_t j = 0; j < count; ++j)
        waves[static_cast<size_t>(e) * count + j] = basis.at(h.numbers[j], v + e, h.cosine_basis);
    for (size_t s = 0; s < sets.size(); ++s) {
      if (entries == kSideBySide) {
        sum_four_entries(v, waves.data(), count, *sets[s].set, plans[s]);
      } else {
        for (int32_t e = 0; e < entries; ++e)
          sum_entry(v + e, waves.data() + static_cast<size_t>(e) * count, *sets[s].set, plans[s]);
      }
    }
  }
  for (const set_to_build& s : sets)
    for (auto& table : *s.set) table->SetFilled(true);
}

}  // namespace

void build_wavetable_set(wavetable_set& set, wave_kind kind, bool smooth) {
  wave_basis basis;
  build_wavetable_set(set, kind, smooth, basis);
}

void build_wavetable_set(wavetable_set& set, wave_kind kind, bool smooth, const wave_basis& waves) {
  build_sets(kind, {{&set, smooth}}, waves);
}

void make_silent_table(Uwavetable& silent, const wavetable_set& sine_set) {
  silent.SetSize(kWavetableEntries);
  for (int32_t v = 0; v < kWavetableEntries; ++v) silent.SetValue(v, 0.0f);
  silent.selector[WT_MAX_INCREMENT] = 0xFFFFFFFFu;
  silent.selector[WT_KEEP_MIN_INCREMENT] = max_increment(*sine_set.front());
  silent.selector[WT_RICHER_MAX_INCREMENT] = max_increment(*sine_set.front());
  silent.SetFilled(true);
}

void oscillator_wavetables::compute() {
  const wave_basis waves;
  build_wavetable_set(sine, wave_kind::sine, true, waves);
  make_silent_table(silent, sine);
  build_sets(wave_kind::saw, {{&saw_smooth, true}, {&saw, false}}, waves);
  build_wavetable_set(triangle, wave_kind::triangle, false, waves);
  SetFilled(true);
}
