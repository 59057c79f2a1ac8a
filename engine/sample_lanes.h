// Four samples side by side, for the loops of the audio thread: each lane takes the very
// operations of the one-sample code, so a routine that renders four at a time gives the same
// output. The build targets no particular processor, and its compiler does not vectorise loops
// of unknown length by itself.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

using lanes_f32 = float __attribute__((vector_size(16)));
using lanes_i32 = int32_t __attribute__((vector_size(16)));
using lanes_u32 = uint32_t __attribute__((vector_size(16)));

inline constexpr int32_t kLanes = 4;

inline lanes_f32 load_lanes(const float* from) {
  lanes_f32 v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

inline void store_lanes(float* to, lanes_f32 v) { std::memcpy(to, &v, sizeof v); }

// a < b ? a : b and a > b ? a : b in each lane, so b where either is NaN: one instruction each
// where the processor has them.
inline lanes_f32 min_lanes(lanes_f32 a, lanes_f32 b) {
#if defined(__SSE__)
  return _mm_min_ps(a, b);
#else
  return a < b ? a : b;
#endif
}

inline lanes_f32 max_lanes(lanes_f32 a, lanes_f32 b) {
#if defined(__SSE__)
  return _mm_max_ps(a, b);
#else
  return a > b ? a : b;
#endif
}

// The entries at index[k] and index[k] + 1 of a table, for interpolation between neighbours: each
// neighbouring pair comes in one load.
inline void load_neighbours(const float* table, lanes_u32 index, lanes_f32& at, lanes_f32& next) {
  using pair_f32 = float __attribute__((vector_size(8)));
  pair_f32 p0, p1, p2, p3;
  std::memcpy(&p0, table + index[0], sizeof p0);
  std::memcpy(&p1, table + index[1], sizeof p1);
  std::memcpy(&p2, table + index[2], sizeof p2);
  std::memcpy(&p3, table + index[3], sizeof p3);
  const lanes_f32 first = __builtin_shufflevector(p0, p1, 0, 1, 2, 3);
  const lanes_f32 second = __builtin_shufflevector(p2, p3, 0, 1, 2, 3);
  at = __builtin_shufflevector(first, second, 0, 2, 4, 6);
  next = __builtin_shufflevector(first, second, 1, 3, 5, 7);
}

// out[k] = in[k] + add for k in [offset, offset + count).
inline void add_to_samples(float* out, const float* in, float add, int32_t offset, int32_t count) {
  const int32_t end = offset + count;
  int32_t k = offset;
  for (; k + kLanes <= end; k += kLanes) store_lanes(out + k, load_lanes(in + k) + add);
  for (; k < end; ++k) out[k] = in[k] + add;
}

// out[k] += in[k] for k in [offset, offset + count).
inline void accumulate_samples(float* out, const float* in, int32_t offset, int32_t count) {
  const int32_t end = offset + count;
  int32_t k = offset;
  for (; k + kLanes <= end; k += kLanes) store_lanes(out + k, load_lanes(out + k) + load_lanes(in + k));
  for (; k < end; ++k) out[k] += in[k];
}

// out[k] = gain * in[k] for k in [offset, offset + count).
inline void scale_samples(float* out, const float* in, float gain, int32_t offset, int32_t count) {
  const int32_t end = offset + count;
  int32_t k = offset;
  for (; k + kLanes <= end; k += kLanes) store_lanes(out + k, gain * load_lanes(in + k));
  for (; k < end; ++k) out[k] = gain * in[k];
}
