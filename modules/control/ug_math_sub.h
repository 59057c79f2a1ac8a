// "Subtract": V1 - V2. Its container owns it.
#pragma once

#include <vector>

#include "modules/control/ug_math_base.h"

class ug_math_sub : public ug_module<ug_math_sub, ug_math_base> {
 public:
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Render, as are the routines below.
  void process_both(int32_t start, int32_t count) override;
  void process_second_static(int32_t start, int32_t count) override;
  void process_first_static(int32_t start, int32_t count) override;
};
