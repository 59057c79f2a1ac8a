// "Denormal Cleaner": passes its input bit for bit, but a denormal or a signed zero becomes +0. Its container owns
// it.
#pragma once

#include "modules/control/ug_generic_1_1.h"

class ug_denormal_stop : public ug_generic_1_1 {
 public:
  static ug_base* create_instance() { return new ug_denormal_stop; }
  ug_base* new_instance() override { return create_instance(); }
  // Render.
  void process_span(int32_t start, int32_t count) override;
};
