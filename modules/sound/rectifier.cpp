/*
 * Writes the absolute value of each input sample to the output buffer.
 */
#include "modules/sound/rectifier.h"

#include <cmath>

// Render.
void ug_rectifier::process_span(int32_t start, int32_t count) {
  const float* const in = input_;
  float* const out = output_;
  for (int32_t i = start; i < start + count; ++i) out[i] = std::fabs(in[i]);
}
