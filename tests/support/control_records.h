// One module of each panel control class of the displays, editors and entry controls, with
// values of their own, for patches that must hold every document class.
#pragma once

#include "tests/support/patch_writer.h"

namespace fixture {

// Adds them to the main container: "List Entry", "Text Entry", the LED and meters, both wave
// shapers, "Scope", both monitors, "Freq Response Test", and a self-drawing control of an old
// patch. Throws when a type does not make its class.
void add_control_records(PatchWriter& patch);

}  // namespace fixture
