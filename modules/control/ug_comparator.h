// "Comparator": outputs the "Hi Out Val" voltage while input A is above input B and the
// "Lo Out Val" voltage otherwise (also when they are equal or either is not a number), sample by
// sample. Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ug_base.h"

class ug_comparator : public ug_module<ug_comparator> {
 public:
  enum : int32_t {  // plug numbers
    PN_INPUT_A = 0,
    PN_INPUT_B = 1,
    PN_OUTPUT = 2,
    PN_HI_OUT_VAL = 3,
    PN_LO_OUT_VAL = 4,
  };

  void list_interface(std::vector<InterfaceObject>& rows) override;
  void open() override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render, as are the routines below.
  void process_both(int32_t start, int32_t count);
  // Input B read once, at the stretch's first sample.
  void process_b_static(int32_t start, int32_t count);
  // Input A read once.
  void process_a_static(int32_t start, int32_t count);
  // Both static: one comparison held for a block, then asleep.
  void process_static(int32_t start, int32_t count);

  double hi_out_val = 5.0;  // volts
  double lo_out_val = -5.0;

 private:
  float* input_a_ = nullptr;
  float* input_b_ = nullptr;
  float* output_ = nullptr;
};
