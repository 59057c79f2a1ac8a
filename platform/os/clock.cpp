/*
 * Reads the steady clock and keeps its low 32 bits, so the count wraps after about 49.7 days.
 */
#include "platform/os/clock.h"

#include <chrono>

namespace os {

uint32_t milliseconds() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void sleep_ms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace os
