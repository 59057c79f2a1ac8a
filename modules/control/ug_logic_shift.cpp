#include "modules/control/ug_logic_shift.h"

#include <string>

void ug_logic_shift::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row("Clock").in().audio().flags(IO_POLYPHONIC_INPUT));
  rows.push_back(plug_row("Input").in().audio().flags(IO_POLYPHONIC_INPUT));
  rows.push_back(plug_row("Reset").in().audio().flags(IO_POLYPHONIC_INPUT));
  for (int32_t k = 0; k < kBits; ++k) rows.push_back(plug_row("B" + std::to_string(k)).out().audio());
}

// Render.
void ug_logic_shift::evaluate() {
  const uint32_t old = register_;
  if (rises(PN_RESET, reset_level_)) register_ = 0;
  changes(PN_INPUT, data_level_);
  if (rises(PN_CLOCK, clock_level_)) register_ = register_ << 1 | (data_level_ ? 1u : 0u);
  const uint32_t changed = old ^ register_;
  for (int32_t k = 0; k < kBits; ++k)
    if (changed & (1u << k)) set_output(k, (register_ >> k) & 1u);
}
