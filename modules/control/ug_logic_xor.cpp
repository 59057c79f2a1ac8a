#include "modules/control/ug_logic_xor.h"

#include <algorithm>

// Render.
bool ug_logic_XOR::combine() const { return std::count(levels_.get(), levels_.get() + input_count_, true) == 1; }
