// MIDI between modules: a ring of timed records owned by each MIDI output, and one reader
// position per input connected to it, so one output can feed several inputs.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/os/resident_memory.h"

class ug_base;
class midi_input;

struct midi_fifo_record {
  uint32_t time;
  uint32_t reserved;
  uint32_t message;  // status | data1 << 8 | data2 << 16
};
static_assert(sizeof(midi_fifo_record) == 12);

class midi_output {
 public:
  static constexpr int32_t kDefaultCapacity = 400;

  midi_output() : midi_output(kDefaultCapacity) {}
  // A queue of n zeroed records; n below 1 takes one.
  explicit midi_output(int32_t n);
  ~midi_output();
  midi_output(const midi_output&) = delete;
  midi_output& operator=(const midi_output&) = delete;

  // Engine start or GUI, never render: frees the records and allocates n zeroed ones. Indices that would
  // fall outside the new ring start again at 0; n below 1 is refused.
  bool SetCapacity(int32_t n);
  // Render: false when a reader has capacity - 1 records unread; the newest record is then
  // dropped, and the first drop is reported through the owning module.
  bool Push(const midi_fifo_record& record);
  // Render: whether Push would take a record now.
  bool HasRoom() const { return !shared_ && !IsFull(); }
  // Render.
  bool PushRecord(const midi_fifo_record& record) { return Push(record); }
  // Render: the record at index, all-zero when index has reached the write index.
  midi_fifo_record PeekAt(const int32_t& index) const;
  // Render: as PeekAt, advancing index and making it the queue's read index.
  midi_fifo_record PopAt(int32_t& index);

  int32_t GetReadIndex() const { return read_index_; }
  int32_t GetWriteIndex() const { return write_index_; }
  int32_t GetCapacity() const { return capacity_; }
  int32_t GetDroppedCount() const { return dropped_; }
  // The module whose error report names a dropped record.
  void SetOwner(ug_base* owner) { owner_ = owner; }

  // The queue that unconnected MIDI plugs read; it never holds a record, so plug-in instances
  // can share it.
  static midi_output& shared_empty();

 private:
  friend class midi_input;
  struct shared_tag {};
  explicit midi_output(shared_tag);
  void Advance(int32_t& index) const { index = (index + 1) % capacity_; }
  bool IsFull() const;

  int32_t read_index_ = 0;
  int32_t write_index_ = 0;
  int32_t capacity_ = 0;
  os::resident_array<midi_fifo_record> records_;
  // Readers that have their own position; the writer must not overrun any of them.
  std::vector<midi_input*> readers_;
  bool read_by_index_ = false;
  bool shared_ = false;
  int32_t dropped_ = 0;
  ug_base* owner_ = nullptr;
};

class midi_input {
 public:
  midi_input() = default;
  ~midi_input();
  midi_input(const midi_input&) = delete;
  midi_input& operator=(const midi_input&) = delete;

  // Engine start or GUI, never render: a reader of queue at position 0 (null detaches).
  void Attach(midi_output* queue);
  // Render.
  midi_fifo_record Pop();
  // Render.
  midi_fifo_record Peek() const;
  // Render.
  bool AtEnd() const { return !queue_ || position_ == queue_->write_index_; }

  midi_output* GetQueue() const { return queue_; }
  int32_t GetPosition() const { return position_; }

 private:
  friend class midi_output;
  midi_output* queue_ = nullptr;
  int32_t position_ = 0;
};
