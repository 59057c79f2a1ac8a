#include "modules/control/ug_math_floor.h"

#include <cmath>

// Render: in single precision, so that an input typed as a whole number of volts (the float
// nearest it, a hair above or below) rounds onto that whole volt before the floor is taken; the
// division gives back the float nearest the whole volt, which another Floor or Ceil keeps.
void ug_math_floor::process_span(int32_t start, int32_t count) {
  const float* const in = input_;
  float* const out = output_;
  for (int32_t i = start; i < start + count; ++i) out[i] = std::floor(in[i] * 10.0f) / 10.0f;
}
