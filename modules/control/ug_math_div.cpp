/*
 * Divides in the plugs' units, where 1.0 stands for 10 V, so each quotient is scaled by 0.1. The
 * zero shortcut stays off, since a static divisor of 0 does not give 0.
 */
#include "modules/control/ug_math_div.h"

void ug_math_div::list_interface(std::vector<InterfaceObject>& rows) {
  list_plugs(rows, "Input 1 is Divided by Input 2", IO_NEVER_POLYPHONIC, IO_POLYPHONIC_INPUT);
}

// Render.
void ug_math_div::process_both(int32_t start, int32_t count) {
  const float* const a = input1_;
  const float* const b = input2_;
  float* const out = output_;
  // 8 V / 2 V is 0.8 / 0.2 * 0.1 = 0.4, which is 4 V.
  for (int32_t i = start; i < start + count; ++i) out[i] = a[i] / b[i] * 0.1f;
}

// Render.
void ug_math_div::process_second_static(int32_t start, int32_t count) {
  if (count <= 0) return;
  const float* const a = input1_;
  float* const out = output_;
  // Dividing once leaves a multiplication per sample: 0.1 / 0.2 = 0.5, and 0.5 * 0.8 = 0.4.
  const float k = 0.1f / input2_[start];
  for (int32_t i = start; i < start + count; ++i) out[i] = k * a[i];
}

// Render.
void ug_math_div::process_first_static(int32_t start, int32_t count) {
  if (count <= 0) return;
  const float* const b = input2_;
  float* const out = output_;
  const float k = input1_[start] * 0.1f;
  for (int32_t i = start; i < start + count; ++i) out[i] = k / b[i];
}
