// Flush-to-zero and denormals-are-zero for the length of one processing call: the DSP relies on
// them, and the host's own setting comes back when the guard ends.
#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace os {

class denormal_guard {
 public:
#if defined(__SSE__) || defined(__x86_64__)
  denormal_guard() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero); }
  ~denormal_guard() { _mm_setcsr(saved_); }
#else
  denormal_guard() = default;
#endif
  denormal_guard(const denormal_guard&) = delete;
  denormal_guard& operator=(const denormal_guard&) = delete;

 private:
#if defined(__SSE__) || defined(__x86_64__)
  static constexpr unsigned kFlushToZero = 0x8000;
  static constexpr unsigned kDenormalsAreZero = 0x0040;
  unsigned saved_;
#endif
};

}  // namespace os
