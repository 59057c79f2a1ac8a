/*
 * Shifts in evaluate(), where the order of the three inputs matters: reset, then data, then clock.
 */
#include "modules/control/ug_logic_shift.h"

void ug_logic_shift::list_interface(std::vector<InterfaceObject>& rows) {
  list_inputs(rows, PN_CLOCK, {"Clock", "Input", "Reset"});
  list_bit_outputs(rows, PN_B0, kBits);
}

// Render.
void ug_logic_shift::evaluate() {
  const uint32_t old = register_;
  if (rises(PN_RESET, reset_level_)) register_ = 0;
  // Read before the clock, so that data changing at the same sample as the edge is what gets
  // shifted in.
  changes(PN_INPUT, data_level_);
  // With the data on, 101 becomes 1011.
  if (rises(PN_CLOCK, clock_level_)) register_ = register_ << 1 | (data_level_ ? 1u : 0u);
  set_changed_bits(old, register_, kBits);
}
