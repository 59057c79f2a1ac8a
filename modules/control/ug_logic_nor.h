// "NOR Gate": high while no input is on (also with no input). Its container owns it.
#pragma once

#include "modules/control/ug_logic_gate.h"

class ug_logic_NOR : public ug_logic_gate {
 public:
  static ug_base* create_instance() { return new ug_logic_NOR; }
  ug_base* new_instance() override { return create_instance(); }
  // Render.
  bool combine() const override;
};
