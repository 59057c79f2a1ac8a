#include "modules/control/ug_fixed_values.h"

void ug_fixed_values::list_interface(std::vector<InterfaceObject>& rows) {
  rows.emplace_back(nullptr, typeid(float), "Spare Value", DR_OUT, DT_FSAMPLE, "0", "",
                    IO_RENAMEABLE | IO_AUTODUPLICATE | IO_WRITE_WHEN_WIRED | IO_TEMPLATE, "Pre-Set Voltage");
}

void ug_fixed_values::open() {
  ug_base::open();
  set_process_routine(&ug_fixed_values::process_sleep);
}
