// Render helpers that keep infinities and NaNs from going further than they must: a scan of a
// stretch that costs a few operations per sample and no branch, and the rare fix-up after it.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/sample_lanes.h"

// Render: true when no sample of x[0, n) is an infinity or a NaN (all exponent bits set). Four
// samples a step: the compiler leaves a loop of unknown length one sample a step.
inline bool all_finite(const float* x, int32_t n) {
  const lanes_u32 exponent = lanes_u32{} + 0x7F800000u;
  lanes_u32 found_lanes = {};
  int32_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    lanes_u32 v;
    std::memcpy(&v, x + i, sizeof v);
    found_lanes |= (lanes_u32)((v & exponent) == exponent);
  }
  uint32_t found = (found_lanes[0] | found_lanes[1]) | (found_lanes[2] | found_lanes[3]);
  for (; i < n; ++i) found |= (std::bit_cast<uint32_t>(x[i]) & 0x7F800000u) == 0x7F800000u;
  return found == 0;
}

// Render: the infinities and NaNs of x[0, n) become 0.
inline void zero_non_finite(float* x, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if ((std::bit_cast<uint32_t>(x[i]) & 0x7F800000u) == 0x7F800000u) x[i] = 0.0f;
}

// Render: x itself, or 0 for an infinity or a NaN.
inline float finite_or_zero(float x) {
  return (std::bit_cast<uint32_t>(x) & 0x7F800000u) == 0x7F800000u ? 0.0f : x;
}

// Render: states that an infinity or a NaN reached (from an input, or a coefficient of one) are
// all cleared at the end of a stretch, so that the module plays on from rest once its inputs are
// finite again instead of holding the NaN for ever; finite states pass untouched.
template <class... T>
inline void clear_if_not_finite(T&... states) {
  if (!(std::isfinite(states) && ...)) ((states = 0.0f), ...);
}
