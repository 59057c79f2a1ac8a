// Four samples side by side, for the loops of the audio thread: each lane takes the very
// operations of the one-sample code, so a routine that renders four at a time gives the same
// output. The build targets no particular processor, and its compiler does not vectorise loops
// of unknown length by itself.
//
// Eight samples side by side (wide lanes) on x86-64 processors with AVX2: the busiest loops keep
// a second copy of their lane code compiled for it (RV_WIDE_LANES marks those functions), and
// take it while wide_lanes_enabled(), which the processor decides once at load. The wide code
// never uses fused multiply-add, so every operation rounds as the four-lane and one-sample code
// does and the output is the same bit for bit on every processor. No wider lanes: every code path
// runs on the machines that test the build.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define RV_HAS_WIDE_LANES 1
#define RV_WIDE_LANES __attribute__((target("avx2")))
#else
#define RV_HAS_WIDE_LANES 0
#endif

// Lane code that serves both widths, as a template over the lane types: always inlined, so that
// the eight-lane copy compiles inside the AVX2 function that calls it. It takes and gives lanes
// by reference, which passes them alike whatever the processor. A select of two lane values
// (a < b ? a : b, a > b ? a : b) is one minimum or maximum instruction, b where either is NaN.
#define RV_LANE_CODE inline __attribute__((always_inline))

namespace sample_lanes_detail {
extern std::atomic<bool> wide_lanes_on;
extern std::atomic<bool> voice_lanes_on;
}  // namespace sample_lanes_detail

// Render: whether the loops take their eight-lane code.
inline bool wide_lanes_enabled() { return sample_lanes_detail::wide_lanes_on.load(std::memory_order_relaxed); }
// Whether this processor runs the eight-lane code.
bool wide_lanes_supported();
// For tests and benchmarks that compare the ways, before rendering: turns the eight-lane code on
// where the processor supports it, or off; returns whether it is on. A routine chosen
// before may keep the lanes it was chosen with.
bool set_wide_lanes(bool on);
// Render: whether the voices of a polyphonic container may run side by side, one voice a lane,
// where their modules render alike.
inline bool voice_lanes_enabled() { return sample_lanes_detail::voice_lanes_on.load(std::memory_order_relaxed); }
// For tests that compare rendering voice by voice with side by side, before rendering.
void set_voice_lanes(bool on);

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

#if RV_HAS_WIDE_LANES
using wide_f32 = float __attribute__((vector_size(32)));
using wide_i32 = int32_t __attribute__((vector_size(32)));
using wide_u32 = uint32_t __attribute__((vector_size(32)));

inline constexpr int32_t kWideLanes = 8;

RV_WIDE_LANES inline wide_f32 load_wide(const float* from) {
  wide_f32 v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

RV_WIDE_LANES inline void store_wide(float* to, wide_f32 v) { std::memcpy(to, &v, sizeof v); }

// table[index[k]] and table[index[k] + 1].
RV_WIDE_LANES inline void load_neighbours(const float* table, wide_u32 index, wide_f32& at, wide_f32& next) {
  // Each pair in one 64-bit load; lanes 0, 1, 4, 5 and 2, 3, 6, 7 side by side.
  auto pairs = [table](uint32_t i, uint32_t j) {
    return _mm_loadh_pi(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + i))),
                        reinterpret_cast<const __m64*>(table + j));
  };
  // The indexes go through memory: eight loads cost less than eight extractions from a register.
  alignas(32) uint32_t i[kWideLanes];
  _mm256_store_si256(reinterpret_cast<__m256i*>(i), reinterpret_cast<__m256i>(index));
  // Keeps the compiler from turning the loads back into extractions.
  asm("" : "+m"(i));
  const __m256 first = _mm256_insertf128_ps(_mm256_castps128_ps256(pairs(i[0], i[1])), pairs(i[4], i[5]), 1);
  const __m256 second = _mm256_insertf128_ps(_mm256_castps128_ps256(pairs(i[2], i[3])), pairs(i[6], i[7]), 1);
  at = _mm256_shuffle_ps(first, second, 0x88);
  next = _mm256_shuffle_ps(first, second, 0xDD);
}

// As load_neighbours, for reads that move slowly (a cutoff under modulation) in a table of that
// many entries: where every index lies within eight entries of the lower of the first and last
// lane, the entries come in two loads, each lane picking its own.
RV_WIDE_LANES inline void load_close_neighbours(const float* table, int32_t entries, wide_u32 index, wide_f32& at,
                                                wide_f32& next) {
  const __m256i lanes = reinterpret_cast<__m256i>(index);
  const __m256i low = _mm256_min_epu32(_mm256_broadcastd_epi32(_mm256_castsi256_si128(lanes)),
                                       _mm256_permutevar8x32_epi32(lanes, _mm256_set1_epi32(kWideLanes - 1)));
  const __m256i above_low = _mm256_sub_epi32(lanes, low);
  const uint32_t base = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(low)));
  if (base + static_cast<uint32_t>(kWideLanes) < static_cast<uint32_t>(entries) &&
      _mm256_testz_si256(above_low, _mm256_set1_epi32(~(kWideLanes - 1)))) {
    at = _mm256_permutevar8x32_ps(_mm256_loadu_ps(table + base), above_low);
    next = _mm256_permutevar8x32_ps(_mm256_loadu_ps(table + base + 1), above_low);
    return;
  }
  load_neighbours(table, index, at, next);
}
#endif

// The width-bound operations of lane code that serves both widths (RV_LANE_CODE): the lane types
// and count, loads, stores and table reads, with lanes passed by reference. Four lanes read close
// neighbours as any others.
struct four_lanes {
  using f32 = lanes_f32;
  using i32 = lanes_i32;
  using u32 = lanes_u32;
  static constexpr int32_t kCount = kLanes;
  static void load(const float* from, f32& v) { v = load_lanes(from); }
  static void store(float* to, const f32& v) { store_lanes(to, v); }
  static void load_neighbours(const float* table, const u32& index, f32& at, f32& next) {
    ::load_neighbours(table, index, at, next);
  }
  static void load_close_neighbours(const float* table, int32_t entries, const u32& index, f32& at, f32& next) {
    ::load_neighbours(table, index, at, next);
  }
  // Whether every lane of a comparison's result is set.
  static bool every(const i32& m) {
#if RV_HAS_WIDE_LANES
    return _mm_movemask_ps(reinterpret_cast<__m128>(m)) == 0xf;
#else
    return m[0] & m[1] & m[2] & m[3];
#endif
  }
  // Turns a square of lanes about: lane k of rows[j] becomes lane j of rows[k].
  static void transpose(f32 (&rows)[kCount]) {
    const f32 t0 = __builtin_shufflevector(rows[0], rows[1], 0, 4, 1, 5);
    const f32 t1 = __builtin_shufflevector(rows[0], rows[1], 2, 6, 3, 7);
    const f32 t2 = __builtin_shufflevector(rows[2], rows[3], 0, 4, 1, 5);
    const f32 t3 = __builtin_shufflevector(rows[2], rows[3], 2, 6, 3, 7);
    rows[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    rows[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    rows[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    rows[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
  }
};

#if RV_HAS_WIDE_LANES
struct eight_lanes {
  using f32 = wide_f32;
  using i32 = wide_i32;
  using u32 = wide_u32;
  static constexpr int32_t kCount = kWideLanes;
  RV_WIDE_LANES static void load(const float* from, f32& v) { v = load_wide(from); }
  RV_WIDE_LANES static void store(float* to, const f32& v) { store_wide(to, v); }
  RV_WIDE_LANES static void load_neighbours(const float* table, const u32& index, f32& at, f32& next) {
    ::load_neighbours(table, index, at, next);
  }
  RV_WIDE_LANES static void load_close_neighbours(const float* table, int32_t entries, const u32& index, f32& at,
                                                  f32& next) {
    ::load_close_neighbours(table, entries, index, at, next);
  }
  RV_WIDE_LANES static bool every(const i32& m) { return _mm256_movemask_ps(reinterpret_cast<__m256>(m)) == 0xff; }
  RV_WIDE_LANES static void transpose(f32 (&rows)[kCount]) {
    const f32 t0 = __builtin_shufflevector(rows[0], rows[1], 0, 8, 1, 9, 4, 12, 5, 13);
    const f32 t1 = __builtin_shufflevector(rows[0], rows[1], 2, 10, 3, 11, 6, 14, 7, 15);
    const f32 t2 = __builtin_shufflevector(rows[2], rows[3], 0, 8, 1, 9, 4, 12, 5, 13);
    const f32 t3 = __builtin_shufflevector(rows[2], rows[3], 2, 10, 3, 11, 6, 14, 7, 15);
    const f32 t4 = __builtin_shufflevector(rows[4], rows[5], 0, 8, 1, 9, 4, 12, 5, 13);
    const f32 t5 = __builtin_shufflevector(rows[4], rows[5], 2, 10, 3, 11, 6, 14, 7, 15);
    const f32 t6 = __builtin_shufflevector(rows[6], rows[7], 0, 8, 1, 9, 4, 12, 5, 13);
    const f32 t7 = __builtin_shufflevector(rows[6], rows[7], 2, 10, 3, 11, 6, 14, 7, 15);
    const f32 u0 = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
    const f32 u1 = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
    const f32 u2 = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    const f32 u3 = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
    const f32 u4 = __builtin_shufflevector(t4, t6, 0, 1, 8, 9, 4, 5, 12, 13);
    const f32 u5 = __builtin_shufflevector(t4, t6, 2, 3, 10, 11, 6, 7, 14, 15);
    const f32 u6 = __builtin_shufflevector(t5, t7, 0, 1, 8, 9, 4, 5, 12, 13);
    const f32 u7 = __builtin_shufflevector(t5, t7, 2, 3, 10, 11, 6, 7, 14, 15);
    rows[0] = __builtin_shufflevector(u0, u4, 0, 1, 2, 3, 8, 9, 10, 11);
    rows[1] = __builtin_shufflevector(u1, u5, 0, 1, 2, 3, 8, 9, 10, 11);
    rows[2] = __builtin_shufflevector(u2, u6, 0, 1, 2, 3, 8, 9, 10, 11);
    rows[3] = __builtin_shufflevector(u3, u7, 0, 1, 2, 3, 8, 9, 10, 11);
    rows[4] = __builtin_shufflevector(u0, u4, 4, 5, 6, 7, 12, 13, 14, 15);
    rows[5] = __builtin_shufflevector(u1, u5, 4, 5, 6, 7, 12, 13, 14, 15);
    rows[6] = __builtin_shufflevector(u2, u6, 4, 5, 6, 7, 12, 13, 14, 15);
    rows[7] = __builtin_shufflevector(u3, u7, 4, 5, 6, 7, 12, 13, 14, 15);
  }
};
#endif

#if RV_HAS_WIDE_LANES
// Render: the eight-lane loops of the sample helpers below, from index k while eight samples
// remain before end; each gives the index where it stopped.
int32_t add_to_samples_wide(float* out, const float* in, float add, int32_t k, int32_t end);
int32_t sum_samples_wide(float* out, const float* a, const float* b, int32_t k, int32_t end);
int32_t sum_samples_wide(float* out, const float* a, float add, const float* b, int32_t k, int32_t end);
int32_t accumulate_samples_wide(float* out, const float* const* in, int32_t n, int32_t k, int32_t end);
int32_t scale_samples_wide(float* out, const float* in, float gain, int32_t k, int32_t end);
#endif

// out[k] = in[k] + add for k in [offset, offset + count).
inline void add_to_samples(float* out, const float* in, float add, int32_t offset, int32_t count) {
  const int32_t end = offset + count;
  int32_t k = offset;
#if RV_HAS_WIDE_LANES
  if (count >= kWideLanes && wide_lanes_enabled()) k = add_to_samples_wide(out, in, add, k, end);
#endif
  for (; k + kLanes <= end; k += kLanes) store_lanes(out + k, load_lanes(in + k) + add);
  for (; k < end; ++k) out[k] = in[k] + add;
}

// out[k] = a[k] + b[k] for k in [offset, offset + count).
inline void sum_samples(float* out, const float* a, const float* b, int32_t offset, int32_t count) {
  const int32_t end = offset + count;
  int32_t k = offset;
#if RV_HAS_WIDE_LANES
  if (count >= kWideLanes && wide_lanes_enabled()) k = sum_samples_wide(out, a, b, k, end);
#endif
  for (; k + kLanes <= end; k += kLanes) store_lanes(out + k, load_lanes(a + k) + load_lanes(b + k));
  for (; k < end; ++k) out[k] = a[k] + b[k];
}

// out[k] = (a[k] + add) + b[k] for k in [offset, offset + count).
inline void sum_samples(float* out, const float* a, float add, const float* b, int32_t offset, int32_t count) {
  const int32_t end = offset + count;
  int32_t k = offset;
#if RV_HAS_WIDE_LANES
  if (count >= kWideLanes && wide_lanes_enabled()) k = sum_samples_wide(out, a, add, b, k, end);
#endif
  for (; k + kLanes <= end; k += kLanes) store_lanes(out + k, (load_lanes(a + k) + add) + load_lanes(b + k));
  for (; k < end; ++k) out[k] = (a[k] + add) + b[k];
}

// out[k] += in[0][k], then in[1][k] and so on to in[n - 1][k], for k in [offset, offset + count):
// the sums of n single-input calls in one pass, each sample kept in a register meanwhile.
inline void accumulate_samples(float* out, const float* const* in, int32_t n, int32_t offset, int32_t count) {
  const int32_t end = offset + count;
  int32_t k = offset;
#if RV_HAS_WIDE_LANES
  if (count >= kWideLanes && wide_lanes_enabled()) k = accumulate_samples_wide(out, in, n, k, end);
#endif
  for (; k + kLanes <= end; k += kLanes) {
    lanes_f32 sum = load_lanes(out + k);
    for (int32_t b = 0; b < n; ++b) sum += load_lanes(in[b] + k);
    store_lanes(out + k, sum);
  }
  for (; k < end; ++k) {
    float sum = out[k];
    for (int32_t b = 0; b < n; ++b) sum += in[b][k];
    out[k] = sum;
  }
}

// out[k] += in[k] for k in [offset, offset + count).
inline void accumulate_samples(float* out, const float* in, int32_t offset, int32_t count) {
  accumulate_samples(out, &in, 1, offset, count);
}

// out[k] = gain * in[k] for k in [offset, offset + count).
inline void scale_samples(float* out, const float* in, float gain, int32_t offset, int32_t count) {
  const int32_t end = offset + count;
  int32_t k = offset;
#if RV_HAS_WIDE_LANES
  if (count >= kWideLanes && wide_lanes_enabled()) k = scale_samples_wide(out, in, gain, k, end);
#endif
  for (; k + kLanes <= end; k += kLanes) store_lanes(out + k, gain * load_lanes(in + k));
  for (; k < end; ++k) out[k] = gain * in[k];
}
