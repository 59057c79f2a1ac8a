/*
 * Lists a choice, four audio inputs and one audio output, so that old wires still find their
 * plugs.
 */
#include "modules/control/ug_obs_uswitch2_v1.h"

void ug_obs_USwitch2_v1::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row("Choice").in().choice(&choice_).value("0").list("1,2,3,4").flags(IO_POLYPHONIC_INPUT));
  for (const char* name : {"Input 1", "Input 2", "Input 3", "Input 4"})
    rows.push_back(plug_row(name).in().audio());
  rows.push_back(plug_row("Output").out().audio());
}
