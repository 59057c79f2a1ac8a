#include "engine/ug_io_mod.h"

#include "engine/interface_object.h"

ug_io_mod::ug_io_mod() { SetFlags(UGF_CONTAINER_IO | UGF_NO_POLYPHONY, true); }

void ug_io_mod::list_interface(std::vector<InterfaceObject>& rows) {
  rows.emplace_back(&spare_, typeid(float*), "Spare", DR_CONTAINER_IO, DT_FSAMPLE, "0", "",
                    IO_RENAMEABLE | IO_AUTODUPLICATE | IO_TEMPLATE,
                    "Connection to modules outside (at higher level of structure)");
}

void ug_io_mod::open() {
  ug_base::open();
  set_process_routine(&ug_io_mod::process_sleep);
}
