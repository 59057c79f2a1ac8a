// "Denormal Detector": 50 V (not a logic high) while the input is a denormal number, else 0 V. Its container owns
// it.
#pragma once

#include "modules/control/ug_generic_1_1.h"

class ug_denormal_detect : public ug_module<ug_denormal_detect, ug_generic_1_1> {
 public:
  // Render.
  void process_span(int32_t start, int32_t count) override;
};
