/*
 * Lists the plugs of the multiplying modules, with both inputs marked as never polyphonic.
 */
#include "modules/control/ug_multiplier.h"

void ug_multiplier::list_interface(std::vector<InterfaceObject>& rows) {
  list_plugs(rows, "The 2 inputs are Multiplied. Then 'normalised' eg 5V multiplied by 2 V = 1V, (5 * 2 ) / 10 ",
             IO_NEVER_POLYPHONIC, IO_NEVER_POLYPHONIC);
}
