// "Ceil": the input rounded up to the whole volt at or above it. Its container owns it.
#pragma once

#include "modules/control/ug_generic_1_1.h"

class ug_math_ceil : public ug_module<ug_math_ceil, ug_generic_1_1> {
 public:
  // Render.
  void process_span(int32_t start, int32_t count) override;
};
