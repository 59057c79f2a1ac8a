// "Denormal Cleaner": passes its input bit for bit, but a denormal or a signed zero becomes +0. Its container owns
// it.
#pragma once

#include "modules/control/ug_generic_1_1.h"

class ug_denormal_stop : public ug_module<ug_denormal_stop, ug_generic_1_1> {
 public:
  // Render.
  void process_span(int32_t start, int32_t count) override;
};
