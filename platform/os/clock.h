// Millisecond clock and sleeping for the engine and GUI roads.
#pragma once

#include <cstdint>
#include <thread>

namespace os {

// Milliseconds since an arbitrary start; wraps like the 32-bit multimedia clock it stands for.
uint32_t milliseconds();
void sleep_ms(uint32_t ms);

// Milliseconds at a sample rate as a count of samples: rate x (ms / 1000) + rate x (ms mod 1000)
// / 1000, dividing toward zero, so that long runs don't overflow ms x rate. The one formula
// behind every millisecond-to-sample conversion; callers narrow the result as they need.
constexpr int64_t ms_to_samples(int64_t ms, int64_t rate) {
  return rate * (ms / 1000) + rate * (ms % 1000) / 1000;
}

}  // namespace os
