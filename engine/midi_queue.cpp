/*
 * A ring in which a read position equal to the write index means nothing is unread, so one slot
 * always stays free. Push fills the slot at the write index and moves on, while readers follow at
 * their own positions and hold the writer back when it would catch up with them. Queue and reader
 * point at each other, and whichever goes first clears the link.
 */
#include "engine/midi_queue.h"

#include <algorithm>

#include "engine/ug_base.h"

// capacity_ is declared before records_, so it is already set when it sizes the ring.
midi_output::midi_output(int32_t n) : capacity_(std::max(n, 1)), records_(static_cast<size_t>(capacity_)) {}

midi_output::midi_output(shared_tag) : capacity_(1), records_(1), shared_(true) {}

midi_output::~midi_output() {
  // A reader that outlives its queue then counts as at its end and yields zero records.
  for (midi_input* r : readers_) r->queue_ = nullptr;
}

midi_output& midi_output::shared_empty() {
  static midi_output empty{shared_tag{}};
  return empty;
}

bool midi_output::SetCapacity(int32_t n) {
  if (n < 1 || shared_) return false;
  records_ = os::resident_array<midi_fifo_record>(static_cast<size_t>(n));
  capacity_ = n;
  bool out_of_range = read_index_ >= n || write_index_ >= n;
  for (midi_input* r : readers_) out_of_range = out_of_range || r->position_ >= n;
  // One index outside resets them all, leaving the queue empty: shrinking 400 to 100 with the
  // write index at 150 also moves a reader from 20 to 0.
  if (out_of_range) {
    read_index_ = write_index_ = 0;
    for (midi_input* r : readers_) r->position_ = 0;
  }
  return true;
}

bool midi_output::IsFull() const {
  int32_t next = write_index_;
  // With capacity 4 and the write index at 3, next wraps to 0, so a reader still at 0 makes the
  // queue full with three records unread.
  Advance(next);
  // read_index_ counts only once PopAt has been used; otherwise a queue that nobody reads would
  // fill up against it.
  if (read_by_index_ && next == read_index_) return true;
  return std::any_of(readers_.begin(), readers_.end(),
                     [next](const midi_input* r) { return r->position_ == next; });
}

// Render.
bool midi_output::Push(const midi_fifo_record& record) {
  if (shared_ || IsFull()) {
    // Only the drop that finds the count at 0 can report, so an owner set later hears of none.
    if (dropped_++ == 0 && owner_) owner_->report_error("MIDI queue full, messages were dropped");
    return false;
  }
  records_[write_index_] = record;
  Advance(write_index_);
  return true;
}

// Render.
midi_fifo_record midi_output::PeekAt(const int32_t& index) const {
  if (index == write_index_) return midi_fifo_record{};
  return records_[index];
}

// Render.
midi_fifo_record midi_output::PopAt(int32_t& index) {
  read_by_index_ = true;
  if (index == write_index_) return midi_fifo_record{};
  midi_fifo_record r = records_[index];
  Advance(index);
  read_index_ = index;
  return r;
}

midi_input::~midi_input() { Attach(nullptr); }

void midi_input::Attach(midi_output* queue) {
  // Leaving the old queue first keeps a reader registered once, even when it attaches to the same
  // queue again.
  if (queue_ && !queue_->shared_) {
    auto& readers = queue_->readers_;
    readers.erase(std::remove(readers.begin(), readers.end(), this), readers.end());
  }
  queue_ = queue;
  position_ = 0;
  // The shared empty queue is never written, and registering with it would race between
  // plug-in instances.
  if (queue_ && !queue_->shared_) queue_->readers_.push_back(this);
}

// Render.
midi_fifo_record midi_input::Pop() {
  if (AtEnd()) return midi_fifo_record{};
  midi_fifo_record r = queue_->records_[position_];
  queue_->Advance(position_);
  queue_->read_index_ = position_;
  return r;
}

// Render.
midi_fifo_record midi_input::Peek() const {
  if (AtEnd()) return midi_fifo_record{};
  return queue_->records_[position_];
}
