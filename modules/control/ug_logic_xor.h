// "XOR Gate": high while exactly one input is on. Its container owns it.
#pragma once

#include "modules/control/ug_logic_gate.h"

class ug_logic_XOR : public ug_module<ug_logic_XOR, ug_logic_gate> {
 public:
  // Render.
  bool combine() const override;
};
