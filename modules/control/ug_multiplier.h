// "Level Adj" and "Ring Modulator": V1 x V2 / 10 (5 V x 2 V = 1 V). Its container owns it.
#pragma once

#include <vector>

#include "modules/control/ug_math_mult.h"

class ug_multiplier : public ug_module<ug_multiplier, ug_math_mult> {
 public:
  // The product of the raw samples: 0.5 x 0.2 = 0.1, 1 V.
  ug_multiplier() : ug_module(1.0f) {}
  void list_interface(std::vector<InterfaceObject>& rows) override;
};
