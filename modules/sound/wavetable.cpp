/*
 * Computes the band-limited tables of the oscillator waves by adding up harmonics. harmonics_of
 * lists a wave's harmonics and weights, build_wavetable_set decides how many of them each table
 * gets and sums them at each entry, and wave_basis supplies the sine or cosine values. The tables
 * grow from the fundamental alone to the full list, each inserted at the front, so a set ends up
 * richest first. The silent table takes its bounds from the sine set, which has to be built before
 * it.
 */
#include "modules/sound/wavetable.h"

#include <cmath>

namespace {

// The vectors run in parallel, with the numbers ascending from 1: the table builder walks up them
// to find each table's top harmonic.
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

// 2^31 / harmonic is the increment at which that harmonic reaches half the sample rate; for
// harmonic 2 that is 2^30, and two semitones below it about 957 million.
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
  // For n = 3 and v = 200, k is 600: h = 1 turn and l = 88 steps of 1/512 turn.
  const int32_t k = n * v;
  const int32_t h = k >> 9, l = k & 511;
  if (cosine) {
    if ((k & 255) == 128) return quarter_turn_cos_[k >> 8];
    return turn_cos_[h] * step_cos_[l] - turn_sin_[h] * step_sin_[l];
  }
  if ((k & 255) == 0) return half_turn_sin_[k >> 8];
  return turn_sin_[h] * step_cos_[l] + turn_cos_[h] * step_sin_[l];
}

void build_wavetable_set(wavetable_set& set, wave_kind kind, bool smooth) {
  wave_basis basis;
  build_wavetable_set(set, kind, smooth, basis);
}

void build_wavetable_set(wavetable_set& set, wave_kind kind, bool smooth, const wave_basis& waves) {
  const harmonic_list h = harmonics_of(kind);
  const int32_t count = static_cast<int32_t>(h.numbers.size());
  set.clear();

  // The tables and their harmonics' weights first, from the simplest up.
  const double pi = 3.1415927f;
  std::vector<int32_t> tops;  // index of each table's top harmonic
  std::vector<std::vector<double>> weights;
  int32_t m = 0;
  for (;;) {
    // The next table starts at least half an octave above this one's top harmonic.
    int32_t k = m + 1;
    // The last harmonic has no successor to look at. The walk also stops there, so the full list
    // gets a table even if it lies less than half an octave up; the saw's tops run 1, 2, 3, 5, 8,
    // 12 and on to 256.
    if (m != count - 1)
      while (h.numbers[k] < std::sqrt(2.0) * h.numbers[m] && k < count - 1) ++k;

    set.insert(set.begin(), std::make_unique<Uwavetable>());
    Uwavetable& table = *set.front();
    table.SetSize(kWavetableEntries);
    table.selector[WT_MAX_INCREMENT] = increment_bound(h.numbers[m], 2.0);
    if (set.size() > 1) {
      // Between the two bounds either table may serve: with harmonic 2 on top of the richer one,
      // from about 903 to 957 million. Small pitch changes there need not switch tables back and
      // forth.
      Uwavetable& simpler = *set[1];
      simpler.selector[WT_RICHER_MAX_INCREMENT] = table.selector[WT_MAX_INCREMENT];
      simpler.selector[WT_KEEP_MIN_INCREMENT] = increment_bound(h.numbers[m], 3.0);
    }
    tops.push_back(m);
    weights.emplace_back(static_cast<size_t>(m) + 1);
    for (int32_t j = 0; j <= m; ++j) {
      // The fundamental keeps its full weight and the upper harmonics fall off; in a two-harmonic
      // saw table the second gets 0.54.
      const double taper = smooth ? 0.54 + 0.46 * std::cos((h.numbers[j] - 1) * pi / (m + 1)) : 1.0;
      weights.back()[j] = h.amplitudes[j] * taper;
    }

    if (k >= count) break;
    m = k;
  }
  set.front()->selector[WT_RICHER_MAX_INCREMENT] = 0;
  set.front()->selector[WT_KEEP_MIN_INCREMENT] = 0;

  // Then entry by entry: each harmonic's wave there, and each table's sum of its harmonics from
  // the top one down.
  std::vector<long double> wave(static_cast<size_t>(count));
  const size_t tables = tops.size();
  for (int32_t v = 0; v < kWavetableEntries; ++v) {
    for (int32_t j = 0; j < count; ++j) wave[j] = waves.at(h.numbers[j], v, h.cosine_basis);
    for (size_t t = 0; t < tables; ++t) {
      long double sum = 0;
      for (int32_t j = tops[t]; j >= 0; --j) sum += weights[t][j] * wave[j];
      // tops runs from the simplest table up and the set from the richest down, hence the mirrored
      // index.
      set[tables - 1 - t]->SetValue(v, static_cast<float>(sum));
    }
  }
  for (auto& table : set) table->SetFilled(true);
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
  build_wavetable_set(saw_smooth, wave_kind::saw, true, waves);
  build_wavetable_set(saw, wave_kind::saw, false, waves);
  build_wavetable_set(triangle, wave_kind::triangle, false, waves);
  SetFilled(true);
}
