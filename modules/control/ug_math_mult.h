// "Multiply": V1 x V2 (2 V x 3 V = 6 V). Its container owns it.
#pragma once

#include <vector>

#include "modules/control/ug_math_base.h"

class ug_math_mult : public ug_module<ug_math_mult, ug_math_base> {
 public:
  ug_math_mult() : ug_math_mult(10.0f) {}
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Render, as are the routines below.
  void process_both(int32_t start, int32_t count) override;
  void process_second_static(int32_t start, int32_t count) override;
  void process_first_static(int32_t start, int32_t count) override;

 protected:
  // The product is scaled by scale: 10 gives volts from the two inputs' units.
  explicit ug_math_mult(float scale) : scale_(scale) { zero_shortcut_ = true; }

 private:
  const float scale_;
};
