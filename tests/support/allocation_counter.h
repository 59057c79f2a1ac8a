// The counters of a test program's counting allocator (tests/support/counting_allocator.h, which
// one source file of the program includes: its operators may be defined only once per program).
// Any file of the program reads them through this header.
#pragma once

#include <functional>

namespace counting_allocator {
inline thread_local bool counting = false;
inline thread_local long allocations = 0;

// The allocations work made on this thread.
inline long allocations_in(const std::function<void()>& work) {
  allocations = 0;
  counting = true;
  work();
  counting = false;
  return allocations;
}
}  // namespace counting_allocator
