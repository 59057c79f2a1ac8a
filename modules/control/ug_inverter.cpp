/*
 * Negates the input sample by sample into the output block.
 */
#include "modules/control/ug_inverter.h"

// Render.
void ug_inverter::process_span(int32_t start, int32_t count) {
  const float* const in = input_;
  float* const out = output_;
  for (int32_t i = start; i < start + count; ++i) out[i] = -in[i];
}
