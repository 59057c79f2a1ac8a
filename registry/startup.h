// The objects the library sets up before the host first calls it.
#pragma once

struct module_type_row;

// Makes what the library knows by name known to its readers: every serialisable class to the
// archive reader, and the built-in module types to the module database. Runs once.
void register_serialisable_classes();

// The built-in module types, one row per type in module id order, ended by the "***" row.
const module_type_row* registry_module_table();
