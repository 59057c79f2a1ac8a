#include "modules/control/ug_multiplier.h"

void ug_multiplier::list_interface(std::vector<InterfaceObject>& rows) {
  list_plugs(rows, "The 2 inputs are Multiplied. Then 'normalised' eg 5V multiplied by 2 V = 1V, (5 * 2 ) / 10 ",
             IO_NEVER_POLYPHONIC, IO_NEVER_POLYPHONIC);
}

// Render.
void ug_multiplier::process_both(int32_t start, int32_t count) {
  const float* const a = input1_;
  const float* const b = input2_;
  float* const out = output_;
  for (int32_t i = start; i < start + count; ++i) out[i] = a[i] * b[i];
}

// Render.
void ug_multiplier::process_second_static(int32_t start, int32_t count) {
  if (count <= 0) return;
  const float* const a = input1_;
  float* const out = output_;
  const float k = input2_[start];
  for (int32_t i = start; i < start + count; ++i) out[i] = k * a[i];
}

// Render.
void ug_multiplier::process_first_static(int32_t start, int32_t count) {
  if (count <= 0) return;
  const float* const b = input2_;
  float* const out = output_;
  const float k = input1_[start];
  for (int32_t i = start; i < start + count; ++i) out[i] = k * b[i];
}
