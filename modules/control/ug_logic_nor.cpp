/*
 * Yields true when no input level is on, the exact opposite of OR.
 */
#include "modules/control/ug_logic_nor.h"

#include <algorithm>

// Render.
bool ug_logic_NOR::combine() const {
  return std::none_of(levels_.get(), levels_.get() + input_count_, [](bool on) { return on; });
}
