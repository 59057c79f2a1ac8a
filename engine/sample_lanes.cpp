#include "engine/sample_lanes.h"

namespace {

bool processor_runs_wide_lanes() {
#if RV_HAS_WIDE_LANES
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

}  // namespace

bool wide_lanes_supported() {
  static const bool supported = processor_runs_wide_lanes();
  return supported;
}

namespace sample_lanes_detail {
std::atomic<bool> wide_lanes_on{wide_lanes_supported()};
std::atomic<bool> voice_lanes_on{true};
}  // namespace sample_lanes_detail

bool set_wide_lanes(bool on) {
  const bool now = on && wide_lanes_supported();
  sample_lanes_detail::wide_lanes_on.store(now, std::memory_order_relaxed);
  return now;
}

void set_voice_lanes(bool on) { sample_lanes_detail::voice_lanes_on.store(on, std::memory_order_relaxed); }
