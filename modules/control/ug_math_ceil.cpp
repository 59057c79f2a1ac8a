#include "modules/control/ug_math_ceil.h"

#include <cmath>

// Render: the product with 10 is taken in double precision, so that a value a hair above a whole
// volt is not rounded down onto it first.
void ug_math_ceil::process_span(int32_t start, int32_t count) {
  const float* const in = input_;
  float* const out = output_;
  for (int32_t i = start; i < start + count; ++i)
    out[i] = static_cast<float>(std::ceil(static_cast<double>(in[i]) * 10.0) * static_cast<double>(0.1f));
}
