// Work done once, whatever thread asks first, in place of std::call_once: that one runs its work
// inside the C library's pthread_once, and the plug-in carries its own unwinder, which cannot
// pass that frame, so work that throws (out of memory, say) there ends the host. Here only C++
// frames stand between the work and its caller: the exception reaches the caller, and the work
// is not marked done, so the next caller tries again.
#pragma once

#include <atomic>
#include <mutex>

namespace os {

class once_flag {
 public:
  // Runs work unless a call on this flag has finished it; callers meanwhile wait for it.
  template <class Work>
  void run(Work&& work) {
    if (done_.load(std::memory_order_acquire)) return;
    std::lock_guard hold(lock_);
    if (done_.load(std::memory_order_relaxed)) return;
    work();
    done_.store(true, std::memory_order_release);
  }

 private:
  std::atomic<bool> done_{false};
  std::mutex lock_;
};

}  // namespace os
