// "Rectifier": the output is the absolute value of the input (full-wave rectification). Its
// container owns it.
#pragma once

#include "modules/control/ug_generic_1_1.h"

class ug_rectifier : public ug_generic_1_1 {
 public:
  static ug_base* create_instance() { return new ug_rectifier; }
  ug_base* new_instance() override { return create_instance(); }
  // Render.
  void process_span(int32_t start, int32_t count) override;
};
