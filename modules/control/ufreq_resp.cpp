/*
 * Declares four plugs in the order of the PN_ numbers; only the test point count is bound to a
 * variable.
 */
#include "modules/control/ufreq_resp.h"

void UFreqResp::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row("Signal in").in().audio().value("0"));
  rows.push_back(plug_row("Osc Freq").out().audio());
  rows.push_back(plug_row("Flt Freq").out().audio());
  rows.push_back(plug_row("Number of test points").parameter().real(&test_points_).value("20"));
}
