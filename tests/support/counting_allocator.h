// Counts heap allocations made on the calling thread inside allocations_in. Include it in exactly
// one source file of a test program: it replaces the global allocation operators of the whole
// program, counting only while asked, so other tests are undisturbed.
#pragma once

#include <cstdlib>
#include <new>

#include "tests/support/allocation_counter.h"

namespace counting_allocator {
inline void* allocate(std::size_t size) noexcept {
  if (counting) ++allocations;
  return std::malloc(size ? size : 1);
}
}  // namespace counting_allocator

// Kept out of line, so that the compiler does not pair a malloc it sees with a delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (void* p = counting_allocator::allocate(size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return counting_allocator::allocate(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counting_allocator::allocate(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
