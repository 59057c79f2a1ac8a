// "Divide": V1 / V2 (8 V / 2 V = 4 V). A divisor of 0 V gives an infinity, 0 V / 0 V not a
// number, as float arithmetic has them; the host output sends 0 in their place. Its container
// owns it.
#pragma once

#include <vector>

#include "modules/control/ug_math_base.h"

class ug_math_div : public ug_module<ug_math_div, ug_math_base> {
 public:
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Render, as are the routines below.
  void process_both(int32_t start, int32_t count) override;
  void process_second_static(int32_t start, int32_t count) override;
  void process_first_static(int32_t start, int32_t count) override;
};
