/*
 * Subtracts sample by sample; a difference stays in the inputs' units, so no scale is needed: 0.5
 * - 0.2 = 0.3 is 5 V - 2 V = 3 V. The zero shortcut stays off, because a static 0 still lets the
 * other input through.
 */
#include "modules/control/ug_math_sub.h"

void ug_math_sub::list_interface(std::vector<InterfaceObject>& rows) {
  list_plugs(rows, "Input 2 is Subtracted from Input 1", IO_POLYPHONIC_INPUT, IO_POLYPHONIC_INPUT);
}

// Render.
void ug_math_sub::process_both(int32_t start, int32_t count) {
  const float* const a = input1_;
  const float* const b = input2_;
  float* const out = output_;
  for (int32_t i = start; i < start + count; ++i) out[i] = a[i] - b[i];
}

// Render.
void ug_math_sub::process_second_static(int32_t start, int32_t count) {
  if (count <= 0) return;
  const float* const a = input1_;
  float* const out = output_;
  const float k = input2_[start];
  for (int32_t i = start; i < start + count; ++i) out[i] = a[i] - k;
}

// Render.
void ug_math_sub::process_first_static(int32_t start, int32_t count) {
  if (count <= 0) return;
  const float* const b = input2_;
  float* const out = output_;
  const float k = input1_[start];
  // The static input stays on the left, as swapping the operands would flip the sign.
  for (int32_t i = start; i < start + count; ++i) out[i] = k - b[i];
}
