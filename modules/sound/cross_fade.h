// "X-Mix": mixes two signals into one under a mix voltage (+5 V Input A alone, -5 V Input B
// alone) on the fade laws of "Pan". Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/sound/pan.h"

class ug_cross_fade : public ug_module<ug_cross_fade, ug_pan> {
 public:
  enum : int32_t {  // plug numbers
    PN_INPUT_A = 0,
    PN_INPUT_B = 1,
    PN_MIX = 2,
    PN_SIGNAL_OUT = 3,
    PN_FADE_LAW = 4,
  };

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render, as are the routines below. Gain 1 weighs Input B, gain 2 Input A.
  void process_fixed_gains(int32_t offset, int32_t count);
  void process_static(int32_t offset, int32_t count);
  void process_modulated_table(int32_t offset, int32_t count);
  void process_modulated_linear(int32_t offset, int32_t count);

 private:
  template <bool Table>
  void run_modulated(int32_t offset, int32_t count);

  float* input_b_ = nullptr;
};
