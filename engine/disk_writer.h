// Carries blocks of bytes from the audio thread to a file: a worker thread, made at engine start,
// drains a bounded ring of fixed-size slots into the file. One writer (render) and one reader (the
// thread), with atomic indexes; the audio side never waits: when every slot is taken the block is
// dropped and counted. A failed write is flagged for the audio side to report. Its module owns it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/classlib/file.h"

class disk_writer {
 public:
  // slot_bytes: the most one push takes; slots: how many blocks wait at most.
  disk_writer(int32_t slot_bytes, uint32_t slots) : slot_bytes_(slot_bytes), slots_(slots) {}
  ~disk_writer() { finish(); }
  disk_writer(const disk_writer&) = delete;
  disk_writer& operator=(const disk_writer&) = delete;

  // Engine start: makes the slots (once) and the thread, which writes into file from now on; the
  // file must outlive finish.
  void start(CFile* file);
  // Render: copies n (at most slot_bytes) bytes into the next slot; false, counted, when every slot
  // is taken or the writer was never started.
  bool push(const uint8_t* bytes, int32_t n);
  // Engine stop: returns once every pushed block is written and the thread has ended.
  void finish();
  // Render: a write failed since the last call.
  bool take_failure() { return failed_.exchange(false); }
  // The bytes that reached the file; final once finish returns.
  uint64_t bytes_written() const { return bytes_written_.load(); }
  // The blocks push refused since start.
  uint32_t dropped() const { return dropped_.load(std::memory_order_relaxed); }
  int32_t slot_bytes() const { return slot_bytes_; }
  uint32_t slots() const { return slots_; }

 private:
  void drain_loop();
  // Writes every block pushed so far; false when none was waiting.
  bool write_waiting();
  uint8_t* slot(uint32_t index) { return bytes_.get() + static_cast<size_t>(index % slots_) * slot_bytes_; }

  const int32_t slot_bytes_;
  const uint32_t slots_;
  CFile* file_ = nullptr;
  std::unique_ptr<uint8_t[]> bytes_;  // slots_ blocks of slot_bytes_
  std::unique_ptr<int32_t[]> sizes_;  // each slot's byte count
  std::atomic<uint32_t> head_{0};     // blocks pushed (audio side)
  std::atomic<uint32_t> tail_{0};     // blocks written (thread)
  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};
  std::atomic<uint64_t> bytes_written_{0};
  std::atomic<uint32_t> dropped_{0};  // written by the audio side only
  std::thread thread_;
};
