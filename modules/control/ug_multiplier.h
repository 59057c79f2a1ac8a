// "Level Adj" and "Ring Modulator": V1 x V2 / 10 (5 V x 2 V = 1 V). Its container owns it.
#pragma once

#include <vector>

#include "modules/control/ug_math_base.h"

class ug_multiplier : public ug_math_base {
 public:
  ug_multiplier() { zero_shortcut_ = true; }
  static ug_base* create_instance() { return new ug_multiplier; }
  ug_base* new_instance() override { return create_instance(); }
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Render, as are the routines below.
  void process_both(int32_t start, int32_t count) override;
  void process_second_static(int32_t start, int32_t count) override;
  void process_first_static(int32_t start, int32_t count) override;
};
