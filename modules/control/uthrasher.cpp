/*
 * Publishes one audio input, two audio outputs and a numeric parameter, pushed in the order of the
 * plug numbers.
 */
#include "modules/control/uthrasher.h"

void UThrasher::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row("Signal in").in().audio().value("0"));
  rows.push_back(plug_row("Freq").out().audio());
  rows.push_back(plug_row("Resonance").out().audio());
  rows.push_back(plug_row("Number of test points").parameter().real(&test_points_).value("20"));
}
