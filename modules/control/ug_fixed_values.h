// "Fixed Values": constant voltages that never appear on the panel. Each wired copy of its
// auto-duplicating "Spare Value" output carries its own value text, which the document hands to
// the output's block; the module itself computes nothing. Its container owns it.
#pragma once

#include <vector>

#include "engine/ug_base.h"

class ug_fixed_values : public ug_module<ug_fixed_values> {
 public:
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start.
  void open() override;
};
