// Band-limited wavetable sets of the table oscillators: each waveform is a series of tables of the
// same wave with fewer and fewer harmonics, so that at any pitch the oscillator can read a table
// whose top harmonic stays below half the sample rate. The tables depend on no sample rate: their
// bounds are phase increments (2^32 = one cycle per sample).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/lookup_table.h"

// Entries per table: 512 points of one cycle and two that continue it, so that an interpolated
// read at index 511 needs no wrap.
inline constexpr int32_t kWavetableEntries = 514;

// Render: a table's wave at a 32-bit phase (2^32 = one cycle), interpolated; both the value at
// the phase and the interpolation fraction come straight from its bits.
inline float read_wave(const float* table, uint32_t phase) {
  const uint32_t index = phase >> 23;
  const float fraction = static_cast<float>(phase & 0x7FFFFFu) * (1.0f / 8388608.0f);
  return (1.0f - fraction) * table[index] + fraction * table[index + 1];
}

// The selector slots of a Uwavetable in a set.
enum : int32_t {
  // The largest increment for which the table is chosen (its top harmonic then lies at least two
  // semitones under half the sample rate).
  WT_MAX_INCREMENT = 0,
  // Once chosen, the table stays down to this increment: one semitone under the next richer
  // table's bound; 0 for the richest table.
  WT_KEEP_MIN_INCREMENT = 1,
  // The next richer table's WT_MAX_INCREMENT; 0 for the richest table.
  WT_RICHER_MAX_INCREMENT = 2,
};

inline uint32_t max_increment(const Uwavetable& t) { return t.selector[WT_MAX_INCREMENT]; }
inline uint32_t keep_min_increment(const Uwavetable& t) { return t.selector[WT_KEEP_MIN_INCREMENT]; }
inline uint32_t richer_max_increment(const Uwavetable& t) { return t.selector[WT_RICHER_MAX_INCREMENT]; }

// Ordered from the richest table (index 0) to the simplest (the fundamental alone).
using wavetable_set = std::vector<std::unique_ptr<Uwavetable>>;

enum class wave_kind {
  sine,      // harmonic 1
  cosine,    // harmonic 1, cosine basis
  saw,       // harmonics 1..256 at -1/n, scale 0.64: rises from -0.5 to +0.5, jump at phase 0
  triangle,  // odd harmonics 1..255 at 1/n^2, cosine basis, scale 0.81: +0.5 at phase 0
};

// The sines and cosines of the harmonics over the entries of a table. The angle of harmonic n at
// entry v is n v 2pi / 512, 2pi being the single-precision 6.2831855 (not a whole turn, so the
// waves do not repeat exactly); with n v = 512 h + l it is h 2pi + l 2pi / 512, both exact in
// extended precision, and the wave comes from the sines and cosines of those two parts. That sum
// is exact to the last bits of extended precision but not relative to a tiny wave: where the sine
// (n v a multiple of 256) or the cosine (an odd multiple of 128) comes near 0, and the tables
// cross 0, the wave is the sine or cosine of the angle itself.
class wave_basis {
 public:
  wave_basis();
  // The wave of harmonic n (1 ... 256) at entry v (0 ... 513) in extended precision.
  long double at(int32_t n, int32_t v, bool cosine) const;

 private:
  static constexpr int32_t kTurns = 258;  // h of n v up to 256 x 513
  static constexpr int32_t kHalfTurns = 2 * kTurns;
  long double turn_sin_[kTurns], turn_cos_[kTurns];
  long double step_sin_[512], step_cos_[512];
  long double half_turn_sin_[kHalfTurns];     // n v = 256 m
  long double quarter_turn_cos_[kHalfTurns];  // n v = 256 m + 128
};

// Empties the set and fills it for the kind, with the Hamming taper on the harmonics when smooth.
// Engine start or GUI, never render: up to 256 harmonics x 514 entries per table.
void build_wavetable_set(wavetable_set& set, wave_kind kind, bool smooth, const wave_basis& basis);
void build_wavetable_set(wavetable_set& set, wave_kind kind, bool smooth);

// The table of 514 zeros played above the simplest table's range, chosen from the sine bound up.
void make_silent_table(Uwavetable& silent, const wavetable_set& sine_set);

// Render: the richest table of the set whose bound the increment does not pass; the silent table
// above the simplest table's bound.
inline const Uwavetable* table_for_increment(const wavetable_set& set, const Uwavetable& silent, uint32_t inc) {
  if (max_increment(*set.back()) < inc) return &silent;
  size_t i = set.size() - 1;
  while (i > 0 && inc < richer_max_increment(*set[i])) --i;
  return set[i].get();
}

// The sets of the table oscillators, one of the process's shared tables: built whole by the first
// oscillator that opens, and never changed after.
struct oscillator_wavetables : LookupTable {
  static constexpr const char* kTableName = "Oscillator Wavetable Sets";

  oscillator_wavetables() = default;
  oscillator_wavetables(const oscillator_wavetables&) = delete;
  oscillator_wavetables& operator=(const oscillator_wavetables&) = delete;
  // Copies every set from the ones compiled in (wavetable_stored.h), makes the silent table and
  // marks the entry filled. Engine start or GUI, never render.
  void build();
  // The same sets computed, as the build computes the ones compiled in: a few milliseconds of
  // extended-precision sums that every process would otherwise spend.
  void compute();
  // The four sets in their stored order.
  std::array<wavetable_set*, 4> sets() { return {&sine, &saw_smooth, &saw, &triangle}; }

  wavetable_set sine;
  wavetable_set saw_smooth;
  wavetable_set saw;
  wavetable_set triangle;
  Uwavetable silent;
};
