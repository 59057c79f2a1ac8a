// "NAND Gate": high while at least one input is off. Its container owns it.
#pragma once

#include "modules/control/ug_logic_gate.h"

class ug_logic_NAND : public ug_module<ug_logic_NAND, ug_logic_gate> {
 public:
  // Render.
  bool combine() const override;
};
