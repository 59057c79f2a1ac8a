/*
 * Fills the sets by copying the compiled-in tables, with one pointer running through all four, so
 * the counts must match the array; the silent table follows because it reads its bounds from the
 * copied sine set.
 */
#include "modules/sound/wavetable_stored.h"

#include <algorithm>
#include <memory>

void oscillator_wavetables::build() {
  const stored_wavetable* stored = kStoredWavetables;
  const std::array<wavetable_set*, 4> all = sets();
  for (size_t s = 0; s < all.size(); ++s) {
    wavetable_set& set = *all[s];
    set.clear();
    for (int32_t t = 0; t < kStoredWavetableCounts[s]; ++t, ++stored) {
      auto table = std::make_unique<Uwavetable>();
      table->SetSize(kWavetableEntries);
      std::copy_n(stored->entries, kWavetableEntries, table->GetEntries());
      std::copy_n(stored->selector, 3, table->selector);
      table->SetFilled(true);
      set.push_back(std::move(table));
    }
  }
  make_silent_table(silent, sine);
  SetFilled(true);
}
