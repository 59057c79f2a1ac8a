#include "modules/control/ug_denormal_detect.h"

#include <bit>
#include <cstdint>

// Render.
void ug_denormal_detect::process_span(int32_t start, int32_t count) {
  const float* const in = input_;
  float* const out = output_;
  for (int32_t i = start; i < start + count; ++i) {
    const uint32_t bits = std::bit_cast<uint32_t>(in[i]);
    out[i] = (bits & 0x7F800000u) == 0 && (bits & 0x007FFFFFu) != 0 ? 5.0f : 0.0f;
  }
}
