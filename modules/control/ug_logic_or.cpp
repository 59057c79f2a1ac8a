/*
 * Yields true as soon as one input level is on; with no input it yields false.
 */
#include "modules/control/ug_logic_or.h"

#include <algorithm>

// Render.
bool ug_logic_OR::combine() const {
  return std::any_of(levels_.get(), levels_.get() + input_count_, [](bool on) { return on; });
}
