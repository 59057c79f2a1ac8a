#include "modules/control/ug_logic_decade.h"

#include <string>

void ug_logic_decade::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row("Clock").in().audio().flags(IO_POLYPHONIC_INPUT));
  rows.push_back(plug_row("Reset").in().audio().flags(IO_POLYPHONIC_INPUT));
  for (int32_t k = 0; k < kSteps; ++k) rows.push_back(plug_row("B" + std::to_string(k)).out().audio());
}

void ug_logic_decade::open() {
  ug_logic_counter::open();
  set_steps(0);
}
