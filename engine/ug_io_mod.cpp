/*
 * Offers the container boundary one template plug that duplicates itself as connections are made,
 * and switches to the sleep routine on opening, after the base class has done its own set-up.
 */
#include "engine/ug_io_mod.h"

#include "engine/interface_object.h"

ug_io_mod::ug_io_mod() { SetFlags(UGF_CONTAINER_IO | UGF_NO_POLYPHONY, true); }

void ug_io_mod::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row("Spare")
                     .container_io()
                     .audio()
                     .storage(&spare_)
                     .value("0")
                     .flags(IO_RENAMEABLE | IO_AUTODUPLICATE | IO_TEMPLATE)
                     .help("Connection to modules outside (at higher level of structure)"));
}

void ug_io_mod::open() {
  ug_base::open();
  set_process_routine(&ug_io_mod::process_sleep);
}
