// "NOR Gate": high while no input is on (also with no input). Its container owns it.
#pragma once

#include "modules/control/ug_logic_gate.h"

class ug_logic_NOR : public ug_module<ug_logic_NOR, ug_logic_gate> {
 public:
  // Render.
  bool combine() const override;
};
