/*
 * Writes 5.0 for each denormal input sample and 0.0 for any other.
 */
#include "modules/control/ug_denormal_detect.h"

#include "engine/utilities.h"

// Render.
void ug_denormal_detect::process_span(int32_t start, int32_t count) {
  const float* const in = input_;
  float* const out = output_;
  for (int32_t i = start; i < start + count; ++i) out[i] = is_denormal(in[i]) ? 5.0f : 0.0f;
}
