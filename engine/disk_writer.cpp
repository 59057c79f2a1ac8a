/*
 * Carries blocks of bytes from the render thread to a file through a ring of fixed-size slots:
 * push copies a block in without waiting, and the thread begun by start writes blocks out in order
 * until finish joins it.
 */
#include "engine/disk_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/os/clock.h"

namespace {

// How long the thread rests when no block waits.
constexpr uint32_t kIdleWaitMs = 2;

}  // namespace

void disk_writer::start(CFile* file) {
  // An earlier thread must end before its file and counters are replaced.
  finish();
  file_ = file;
  if (!bytes_) {
    bytes_ = std::make_unique<uint8_t[]>(static_cast<size_t>(slots_) * static_cast<size_t>(slot_bytes_));
    sizes_ = std::make_unique<int32_t[]>(slots_);
  }
  head_.store(0);
  tail_.store(0);
  stop_.store(false);
  failed_.store(false);
  bytes_written_.store(0);
  dropped_.store(0);
  thread_ = std::thread([this] { drain_loop(); });
}

// Render.
bool disk_writer::push(const uint8_t* bytes, int32_t n) {
  const uint32_t head = head_.load(std::memory_order_relaxed);
  // Head minus tail counts the waiting blocks: with 8 slots, head 10 and tail 2 mean full, and the
  // new block is dropped.
  if (!bytes_ || head - tail_.load(std::memory_order_acquire) >= slots_) {
    dropped_.store(dropped_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return false;
  }
  const int32_t size = std::clamp(n, 0, slot_bytes_);
  std::memcpy(slot(head), bytes, static_cast<size_t>(size));
  sizes_[head % slots_] = size;
  // Published last, so the writer finds bytes and size complete.
  head_.store(head + 1, std::memory_order_release);
  return true;
}

bool disk_writer::write_waiting() {
  uint32_t tail = tail_.load(std::memory_order_relaxed);
  const uint32_t head = head_.load(std::memory_order_acquire);
  if (tail == head) return false;
  for (; tail != head; ++tail) {
    const int32_t size = sizes_[tail % slots_];
    if (file_->Write(slot(tail), static_cast<size_t>(size))) bytes_written_.fetch_add(static_cast<uint64_t>(size));
    else failed_.store(true);
    // Frees the slot only after the write, failed or not, since push may then overwrite it.
    tail_.store(tail + 1, std::memory_order_release);
  }
  return true;
}

void disk_writer::drain_loop() {
  while (!stop_.load(std::memory_order_acquire))
    if (!write_waiting()) os::sleep_ms(kIdleWaitMs);
  // Catches blocks pushed after the loop's last look.
  write_waiting();
}

void disk_writer::finish() {
  if (!thread_.joinable()) return;
  stop_.store(true, std::memory_order_release);
  thread_.join();
}
