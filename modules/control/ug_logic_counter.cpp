#include "modules/control/ug_logic_counter.h"

#include <algorithm>

void ug_logic_counter::list_interface(std::vector<InterfaceObject>& rows) {
  list_inputs(rows, PN_CLOCK, {"Clock", "Reset"});
  rows.push_back(plug_row(PN_OUT, "Out").out().audio().flags(IO_AUTODUPLICATE));
}

void ug_logic_counter::set_steps(int32_t extra_plugs) {
  steps_ = std::min(plug_count() - 2 - extra_plugs, output_count());
}

void ug_logic_counter::open() {
  ug_logic_complex::open();
  // The document keeps one unwired "Out" behind the wired ones.
  set_steps(1);
  set_output(0, true);
}

// Render.
void ug_logic_counter::evaluate() {
  const int32_t old = count_;
  if (rises(PN_RESET, reset_level_)) count_ = 0;
  // With no step at all the count stays on the first output.
  if (rises(PN_CLOCK, clock_level_) && !reset_level_ && ++count_ >= steps_) count_ = 0;
  if (count_ == old) return;
  set_output(old, false);
  set_output(count_, true);
}
