// Millisecond clock, sleeping and thread identity for the engine and GUI roads.
#pragma once

#include <cstdint>
#include <thread>

namespace os {

// Milliseconds since an arbitrary start; wraps like the 32-bit multimedia clock it stands for.
uint32_t milliseconds();
void sleep_ms(uint32_t ms);
inline std::thread::id current_thread_id() { return std::this_thread::get_id(); }

}  // namespace os
