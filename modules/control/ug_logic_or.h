// "OR Gate": high while at least one input is on. Its container owns it.
#pragma once

#include "modules/control/ug_logic_gate.h"

class ug_logic_OR : public ug_module<ug_logic_OR, ug_logic_gate> {
 public:
  // Render.
  bool combine() const override;
};
