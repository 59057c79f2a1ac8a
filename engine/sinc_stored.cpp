/*
 * Fills the table by copying a stored kernel rather than computing it.
 */
#include <algorithm>

#include "engine/lookup_table.h"

void fill_sinc_interpolation(ULookup& table) {
  table.SetSize(kSincTableEntries);
  std::copy_n(kStoredSincInterpolation, kSincTableEntries, table.GetEntries());
  table.SetFilled(true);
}
