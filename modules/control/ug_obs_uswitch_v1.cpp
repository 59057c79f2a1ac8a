/*
 * Lists a choice, one audio input and four audio outputs, so that old wires still find their
 * plugs.
 */
#include "modules/control/ug_obs_uswitch_v1.h"

void ug_obs_USwitch_v1::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row("Choice").in().choice(&choice_).value("0").list("1,2,3,4").flags(IO_POLYPHONIC_INPUT));
  rows.push_back(plug_row("Input").in().audio());
  for (const char* name : {"Output 1", "Output 2", "Output 3", "Output 4"})
    rows.push_back(plug_row(name).out().audio());
}
