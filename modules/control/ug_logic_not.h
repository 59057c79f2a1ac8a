// "NOT Gate": 0 V while its input's logic level is on, 5 V while it is off; each flip goes out
// as a one-off state change at its sample, and the input's own state is never passed on. Its
// container owns it.
#pragma once

#include <cstdint>

#include "modules/control/ug_generic_1_1.h"

class ug_logic_not : public ug_module<ug_logic_not, ug_generic_1_1> {
 public:
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;
  // Render.
  void process_span(int32_t start, int32_t count) override;

 private:
  // Render: moves the level on by the input's sample at the module's clock; true when the output
  // flipped.
  bool update_output(float sample);

  bool level_ = false;
  float output_value_ = 0.5f;  // the NOT of an off input
  int32_t input_state_ = ST_STOP;
};
