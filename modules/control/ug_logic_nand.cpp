/*
 * Yields true as soon as one input level is off; with no input it yields false.
 */
#include "modules/control/ug_logic_nand.h"

#include <algorithm>

// Render.
bool ug_logic_NAND::combine() const {
  return std::any_of(levels_.get(), levels_.get() + input_count_, [](bool on) { return !on; });
}
