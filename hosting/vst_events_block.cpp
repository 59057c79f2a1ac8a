/*
 * Keeps the events in a vector and, beside it, a header with one pointer per slot, rebuilt
 * whenever Reserve resizes the vector, so that the pointers match the stored events.
 */
#include "hosting/vst_events_block.h"

#include <cstring>

namespace {
constexpr size_t kHeaderWords = offsetof(VstEvents, events) / sizeof(intptr_t);
}  // namespace

void VstEventsBlock::Reserve(int32_t count) {
  if (count <= Capacity() && block_) return;
  events_.resize(static_cast<size_t>(count));
  block_ = std::make_unique<intptr_t[]>(kHeaderWords + static_cast<size_t>(count));
  Relink();
}

void VstEventsBlock::Relink() {
  VstEvents* events = header();
  events->numEvents = count_;
  events->reserved = 0;
  VstEvent** slots = vst_event_slots(events);
  for (size_t i = 0; i < events_.size(); ++i) slots[i] = reinterpret_cast<VstEvent*>(&events_[i]);
}

void VstEventsBlock::Append(const VstMidiEvent& event) {
  if (count_ == Capacity()) Reserve(Capacity() + kGrowBy);
  events_[static_cast<size_t>(count_)] = event;
  header()->numEvents = ++count_;
}

void VstEventsBlock::Clear() {
  count_ = 0;
  header()->numEvents = 0;
}

void VstEventsBlock::Free() {
  // Emptying both first makes Reserve see a capacity of 0 and no block, so it allocates 10 fresh
  // slots.
  count_ = 0;
  events_.clear();
  events_.shrink_to_fit();
  block_.reset();
  Reserve(kGrowBy);
}
