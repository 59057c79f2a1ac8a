/*
 * Multiplies the inputs and rescales the product, in three variants that differ in which input is
 * read once. The base's zero shortcut is on for this class.
 */
#include "modules/control/ug_math_mult.h"

void ug_math_mult::list_interface(std::vector<InterfaceObject>& rows) {
  list_plugs(rows, "The 2 inputs are Multiplied", IO_NEVER_POLYPHONIC, IO_POLYPHONIC_INPUT);
}

// Render.
void ug_math_mult::process_both(int32_t start, int32_t count) {
  const float* const a = input1_;
  const float* const b = input2_;
  float* const out = output_;
  const float scale = scale_;
  // With a scale of 10, 2 V x 3 V is 0.2 * 0.3 * 10 = 0.6, which is 6 V.
  for (int32_t i = start; i < start + count; ++i) out[i] = a[i] * b[i] * scale;
}

// Render.
void ug_math_mult::process_second_static(int32_t start, int32_t count) {
  // An empty stretch has no first sample to read the static input from.
  if (count <= 0) return;
  const float* const a = input1_;
  float* const out = output_;
  const float k = input2_[start];
  const float scale = scale_;
  // The scale is applied after the product, not folded into k, so the rounding matches
  // process_both().
  for (int32_t i = start; i < start + count; ++i) out[i] = k * a[i] * scale;
}

// Render.
void ug_math_mult::process_first_static(int32_t start, int32_t count) {
  if (count <= 0) return;
  const float* const b = input2_;
  float* const out = output_;
  const float k = input1_[start];
  const float scale = scale_;
  for (int32_t i = start; i < start + count; ++i) out[i] = k * b[i] * scale;
}
