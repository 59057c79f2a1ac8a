#include "modules/sound/wavetable.h"

#include <cmath>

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

void build_wavetable_set(wavetable_set& set, wave_kind kind, bool smooth) {
  const harmonic_list h = harmonics_of(kind);
  const int32_t count = static_cast<int32_t>(h.numbers.size());
  set.clear();

  // Each harmonic's basis over the entries, shared by every table of the set. The single-precision
  // two pi is part of the wave's definition.
  const long double two_pi = 6.2831855f;
  std::vector<long double> basis(static_cast<size_t>(count) * kWavetableEntries);
  for (int32_t j = 0; j < count; ++j) {
    for (int32_t v = 0; v < kWavetableEntries; ++v) {
      const long double x = static_cast<long double>(h.numbers[j]) * v * two_pi / 512;
      basis[static_cast<size_t>(j) * kWavetableEntries + v] = h.cosine_basis ? std::cos(x) : std::sin(x);
    }
  }

  const double pi = 3.1415927f;
  std::vector<double> weights(static_cast<size_t>(count));
  int32_t m = 0;  // index of the top harmonic of the table being built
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

    for (int32_t j = 0; j <= m; ++j) {
      const double taper = smooth ? 0.54 + 0.46 * std::cos((h.numbers[j] - 1) * pi / (m + 1)) : 1.0;
      weights[j] = h.amplitudes[j] * taper;
    }
    for (int32_t v = 0; v < kWavetableEntries; ++v) {
      long double sum = 0;
      for (int32_t j = m; j >= 0; --j) sum += weights[j] * basis[static_cast<size_t>(j) * kWavetableEntries + v];
      table.SetValue(v, static_cast<float>(sum));
    }
    table.SetFilled(true);

    if (k >= count) break;
    m = k;
  }
  set.front()->selector[WT_RICHER_MAX_INCREMENT] = 0;
  set.front()->selector[WT_KEEP_MIN_INCREMENT] = 0;
}

void make_silent_table(Uwavetable& silent, const wavetable_set& sine_set) {
  silent.SetSize(kWavetableEntries);
  for (int32_t v = 0; v < kWavetableEntries; ++v) silent.SetValue(v, 0.0f);
  silent.selector[WT_MAX_INCREMENT] = 0xFFFFFFFFu;
  silent.selector[WT_KEEP_MIN_INCREMENT] = max_increment(*sine_set.front());
  silent.selector[WT_RICHER_MAX_INCREMENT] = max_increment(*sine_set.front());
  silent.SetFilled(true);
}

oscillator_wavetables::oscillator_wavetables() {
  build_wavetable_set(sine, wave_kind::sine, true);
  make_silent_table(silent, sine);
  build_wavetable_set(saw_smooth, wave_kind::saw, true);
  build_wavetable_set(saw, wave_kind::saw, false);
  build_wavetable_set(triangle, wave_kind::triangle, false);
}
