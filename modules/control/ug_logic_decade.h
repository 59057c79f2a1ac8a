// "Decade Counter": the step counter with ten fixed outputs "B0" ... "B9". Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/control/ug_logic_counter.h"

class ug_logic_decade : public ug_module<ug_logic_decade, ug_logic_counter> {
 public:
  enum : int32_t { PN_B0 = 2 };  // plug numbers after those of the step counter's inputs
  static constexpr int32_t kSteps = 10;

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: every output is a step.
  void open() override;
};
