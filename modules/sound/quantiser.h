// "Quantiser": moves a signal to the nearest multiple of a step, a value halfway between two
// multiples going to the upper one. A step at or below 1e-9 (0.00000001 V) is taken as 1e-9. Its
// container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/control/ug_math_base.h"

class ug_quantiser : public ug_module<ug_quantiser, ug_math_base> {
 public:
  enum : int32_t {  // plug numbers
    PN_SIGNAL_IN = PN_INPUT1,
    PN_STEP_SIZE = PN_INPUT2,
    PN_SIGNAL_OUT = PN_OUTPUT,
  };
  static constexpr float kSmallestStep = 1e-9f;

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Render, as are the routines below: both inputs streaming, the step static, the signal static.
  void process_both(int32_t start, int32_t count) override;
  void process_second_static(int32_t start, int32_t count) override;
  void process_first_static(int32_t start, int32_t count) override;
};
