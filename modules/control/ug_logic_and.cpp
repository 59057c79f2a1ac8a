/*
 * Yields true when every input level is on, and also with no input.
 */
#include "modules/control/ug_logic_and.h"

#include <algorithm>

// Render.
bool ug_logic_AND::combine() const {
  return std::all_of(levels_.get(), levels_.get() + input_count_, [](bool on) { return on; });
}
