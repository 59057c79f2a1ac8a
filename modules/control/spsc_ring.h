// A fixed ring from one writing thread to one reading thread: a full ring refuses the newest item
// and never overwrites one not yet read. Neither side allocates or waits. Its owner holds it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

template <class T, uint32_t N>
class spsc_ring {
 public:
  static constexpr uint32_t kCapacity = N;

  // Writer: fill writes the new item in place; false (and fill not called) when the ring is full.
  template <class Fill>
  bool Push(Fill&& fill) {
    const uint32_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) >= N) return false;
    fill(items_[head % N]);
    head_.store(head + 1, std::memory_order_release);
    return true;
  }
  bool Push(const T& item) {
    return Push([&item](T& slot) { slot = item; });
  }

  // Reader: the oldest item, still in the ring; null when none waits.
  const T* Front() const {
    const uint32_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return nullptr;
    return &items_[tail % N];
  }
  // Reader: gives the front item's slot back to the writer.
  void PopFront() {
    const uint32_t tail = tail_.load(std::memory_order_relaxed);
    if (tail != head_.load(std::memory_order_acquire)) tail_.store(tail + 1, std::memory_order_release);
  }
  // Reader.
  bool IsEmpty() const { return Front() == nullptr; }

 private:
  std::array<T, N> items_{};
  std::atomic<uint32_t> head_{0};  // written by the writer only
  std::atomic<uint32_t> tail_{0};  // written by the reader only
};
