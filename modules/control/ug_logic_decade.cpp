/*
 * Reuses the step counter's evaluate() on a fixed set of outputs.
 */
#include "modules/control/ug_logic_decade.h"

void ug_logic_decade::list_interface(std::vector<InterfaceObject>& rows) {
  list_inputs(rows, PN_CLOCK, {"Clock", "Reset"});
  list_bit_outputs(rows, PN_B0, kSteps);
}

void ug_logic_decade::open() {
  ug_logic_counter::open();
  // Replaces the count made by the base's open(), which left out a spare plug: 12 plugs - 2 inputs
  // - 0 = 10 steps, not 9.
  set_steps(0);
}
