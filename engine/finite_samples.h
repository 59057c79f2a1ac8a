// Render helpers that keep infinities and NaNs from going further than they must: a scan of a
// stretch that costs a few operations per sample and no branch, and the rare fix-up after it.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/sample_lanes.h"

namespace finite_samples_detail {

// Render: the scan of all_finite, which also copies each sample it reads to to[] when kCopy.
// Eight samples a step: the compiler leaves a loop of unknown length one sample a step.
template <bool kCopy>
inline bool scan(const float* x, int32_t n, float* to) {
  const lanes_u32 exponent = lanes_u32{} + 0x7F800000u;
  lanes_u32 found_lanes = {};
  int32_t i = 0;
  for (; i + 2 * kLanes <= n; i += 2 * kLanes) {
    lanes_u32 v, w;
    std::memcpy(&v, x + i, sizeof v);
    std::memcpy(&w, x + i + kLanes, sizeof w);
    if constexpr (kCopy) {
      std::memcpy(to + i, &v, sizeof v);
      std::memcpy(to + i + kLanes, &w, sizeof w);
    }
    found_lanes |= (lanes_u32)((v & exponent) == exponent) | (lanes_u32)((w & exponent) == exponent);
  }
  uint32_t found = (found_lanes[0] | found_lanes[1]) | (found_lanes[2] | found_lanes[3]);
  for (; i < n; ++i) {
    if constexpr (kCopy) to[i] = x[i];
    found |= (std::bit_cast<uint32_t>(x[i]) & 0x7F800000u) == 0x7F800000u;
  }
  return found == 0;
}

}  // namespace finite_samples_detail

// Render: true when no sample of x[0, n) is an infinity or a NaN (all exponent bits set).
inline bool all_finite(const float* x, int32_t n) { return finite_samples_detail::scan<false>(x, n, nullptr); }

// Render: copies from[0, n) to to[0, n) (which do not overlap) in the pass that checks them;
// true when none is an infinity or a NaN.
inline bool copy_all_finite(const float* from, int32_t n, float* to) {
  return finite_samples_detail::scan<true>(from, n, to);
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
