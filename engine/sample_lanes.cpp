/*
 * Holds the process-wide switches that choose the lane code, and the eight-lane loops behind the
 * inline sample helpers. Each loop runs while eight samples remain and returns the index it
 * reached, from which the helper finishes with four lanes and then single samples.
 */
#include "engine/sample_lanes.h"

namespace {

bool processor_runs_wide_lanes() {
#if RV_HAS_WIDE_LANES
  // Detection runs during static initialisation, so the processor data is filled in before it is
  // queried.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

}  // namespace

bool wide_lanes_supported() {
  // Being local, this is ready on first use, whichever file's initialisers ask first.
  static const bool supported = processor_runs_wide_lanes();
  return supported;
}

namespace sample_lanes_detail {
std::atomic<bool> wide_lanes_on{wide_lanes_supported()};
std::atomic<bool> voice_lanes_on{true};
}  // namespace sample_lanes_detail

bool set_wide_lanes(bool on) {
  // A request to turn it on stays off without AVX2, whose instructions would fault there.
  const bool now = on && wide_lanes_supported();
  sample_lanes_detail::wide_lanes_on.store(now, std::memory_order_relaxed);
  return now;
}

void set_voice_lanes(bool on) { sample_lanes_detail::voice_lanes_on.store(on, std::memory_order_relaxed); }

#if RV_HAS_WIDE_LANES
// From k = 0 to end = 21 this handles 0 to 15 and returns 16; the caller does 16 to 19 as four
// lanes and 20 alone.
RV_WIDE_LANES int32_t add_to_samples_wide(float* out, const float* in, float add, int32_t k, int32_t end) {
  for (; k + kWideLanes <= end; k += kWideLanes) store_wide(out + k, load_wide(in + k) + add);
  return k;
}

RV_WIDE_LANES int32_t sum_samples_wide(float* out, const float* a, const float* b, int32_t k, int32_t end) {
  for (; k + kWideLanes <= end; k += kWideLanes) store_wide(out + k, load_wide(a + k) + load_wide(b + k));
  return k;
}

RV_WIDE_LANES int32_t sum_samples_wide(float* out, const float* a, float add, const float* b, int32_t k,
                                       int32_t end) {
  // The brackets fix the order of rounding, which must match the narrower loops for identical
  // output.
  for (; k + kWideLanes <= end; k += kWideLanes) store_wide(out + k, (load_wide(a + k) + add) + load_wide(b + k));
  return k;
}

RV_WIDE_LANES int32_t accumulate_samples_wide(float* out, const float* const* in, int32_t n, int32_t k,
                                              int32_t end) {
  // Four stretches of eight at a time: each sum waits on the one before it, and four chains of
  // them keep the adder busy.
  constexpr int32_t kChains = 4;
  for (; k + kChains * kWideLanes <= end; k += kChains * kWideLanes) {
    wide_f32 sum[kChains];
#pragma GCC unroll 4
    for (int32_t c = 0; c < kChains; ++c) sum[c] = load_wide(out + k + c * kWideLanes);
    // Inputs are added in index order for each sample, as in the narrower loops, since another
    // order could round differently.
    for (int32_t b = 0; b < n; ++b) {
      const float* const from = in[b] + k;
#pragma GCC unroll 4
      for (int32_t c = 0; c < kChains; ++c) sum[c] += load_wide(from + c * kWideLanes);
    }
#pragma GCC unroll 4
    for (int32_t c = 0; c < kChains; ++c) store_wide(out + k + c * kWideLanes, sum[c]);
  }
  // Takes up to three stretches left by the loop above: from 0 to 60, that one stops at 32, this
  // one at 56.
  for (; k + kWideLanes <= end; k += kWideLanes) {
    wide_f32 sum = load_wide(out + k);
    for (int32_t b = 0; b < n; ++b) sum += load_wide(in[b] + k);
    store_wide(out + k, sum);
  }
  return k;
}

RV_WIDE_LANES int32_t scale_samples_wide(float* out, const float* in, float gain, int32_t k, int32_t end) {
  for (; k + kWideLanes <= end; k += kWideLanes) store_wide(out + k, gain * load_wide(in + k));
  return k;
}
#endif
