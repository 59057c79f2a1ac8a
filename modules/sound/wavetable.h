// Band-limited wavetable sets of the table oscillators: each waveform is a series of tables of the
// same wave with fewer and fewer harmonics, so that at any pitch the oscillator can read a table
// whose top harmonic stays below half the sample rate. The tables depend on no sample rate: their
// bounds are phase increments (2^32 = one cycle per sample).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/lookup_table.h"

// Entries per table: 512 points of one cycle and two that continue it, so that an interpolated
// read at index 511 needs no wrap.
inline constexpr int32_t kWavetableEntries = 514;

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

// Empties the set and fills it for the kind, with the Hamming taper on the harmonics when smooth.
// Not on the audio thread in steady state: up to 256 harmonics x 514 entries per table.
void build_wavetable_set(wavetable_set& set, wave_kind kind, bool smooth);

// The table of 514 zeros played above the simplest table's range, chosen from the sine bound up.
void make_silent_table(Uwavetable& silent, const wavetable_set& sine_set);

// The sets of one oscillator class, built completely by the constructor and never changed after:
// readers need no lock.
struct oscillator_wavetables {
  oscillator_wavetables();
  oscillator_wavetables(const oscillator_wavetables&) = delete;
  oscillator_wavetables& operator=(const oscillator_wavetables&) = delete;

  wavetable_set sine;
  wavetable_set saw_smooth;
  wavetable_set saw;
  wavetable_set triangle;
  Uwavetable silent;
};
