// "Rectifier": the output is the absolute value of the input (full-wave rectification). Its
// container owns it.
#pragma once

#include "modules/control/ug_generic_1_1.h"

class ug_rectifier : public ug_module<ug_rectifier, ug_generic_1_1> {
 public:
  // Render.
  void process_span(int32_t start, int32_t count) override;
};
