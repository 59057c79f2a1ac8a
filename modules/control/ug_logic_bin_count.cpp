/*
 * Counts in evaluate() and leaves the outputs to set_changed_bits(), which touches the changed
 * bits only.
 */
#include "modules/control/ug_logic_bin_count.h"

void ug_logic_Bin_Count::list_interface(std::vector<InterfaceObject>& rows) {
  list_inputs(rows, PN_CLOCK, {"Clock", "Reset"});
  list_bit_outputs(rows, PN_B0, kBits);
}

// Render.
void ug_logic_Bin_Count::evaluate() {
  const uint32_t old = count_;
  if (rises(PN_RESET, reset_level_)) count_ = 0;
  // rises() stands first so that the clock level is followed during a reset too; a clock already
  // high at release is then no new edge.
  if (rises(PN_CLOCK, clock_level_) && !reset_level_) ++count_;
  set_changed_bits(old, count_, kBits);
}
