// "Inverter": the output is the input with its sign turned over (0 V gives -0 V). Old patches'
// "Phaser" and "UConverter_" modules make one too. Its container owns it.
#pragma once

#include "modules/control/ug_generic_1_1.h"

class ug_inverter : public ug_module<ug_inverter, ug_generic_1_1> {
 public:
  // Render.
  void process_span(int32_t start, int32_t count) override;
};
