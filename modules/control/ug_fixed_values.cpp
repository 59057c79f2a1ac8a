/*
 * Lists a single auto-duplicating output and puts the module to sleep right after the base class
 * has opened, so no samples are computed.
 */
#include "modules/control/ug_fixed_values.h"

void ug_fixed_values::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row("Spare Value")
                     .out()
                     .audio()
                     .value("0")
                     .flags(IO_RENAMEABLE | IO_AUTODUPLICATE | IO_WRITE_WHEN_WIRED | IO_TEMPLATE)
                     .help("Pre-Set Voltage"));
}

void ug_fixed_values::open() {
  ug_base::open();
  set_process_routine(&ug_fixed_values::process_sleep);
}
