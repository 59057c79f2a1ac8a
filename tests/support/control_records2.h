// Test patches holding the sequencers, the self-drawing panels, the SoundFont panels and the
// hosted plug-in documents: one object of each class, with values that differ from the defaults.
#pragma once

#include "tests/support/patch_writer.h"

namespace fixture {

// Adds one object of each of those classes to the main container: the module types by name, and
// the classes that only older patches hold (CPattSeq, CStepSeq, Ctl_Keyboard) made directly.
void add_control_records2(PatchWriter& patch);

}  // namespace fixture
