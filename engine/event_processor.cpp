/*
 * Keeps events in a doubly linked list sorted by sample time, threaded through the pool's own
 * records, so queuing allocates nothing. InsertEvent links a record in, TakeFirstEvent hands the
 * earliest to the caller, and the clearing and dropping methods return records to their pool.
 * CatchUpClock and DropStaleStateChanges read the master's time, so they need a master.
 */
#include "engine/event_processor.h"

EventProcessor::EventProcessor(AudioMasterInterface* master) : master_(master) {
  if (!master_) return;
  clock_ = master_->GetSampleClock();
  clock_words_ = master_->GetClockWords();
}

EventProcessor::~EventProcessor() { ClearEvents(); }

// Render.
void EventProcessor::InsertEvent(ug_event* e) {
  if (!e) return;
  event_node* n = node_of(e);
  // Walking from the back finds the place at once in the usual case of an event later than all.
  event_node* after = tail_;
  while (after && sample_time_before(e->time, after->event.time)) after = after->prev;
  n->prev = after;
  n->next = after ? after->next : head_;
  if (n->next) n->next->prev = n;
  else tail_ = n;
  if (after) after->next = n;
  else head_ = n;
}

void EventProcessor::Unlink(event_node* n) {
  if (n->prev) n->prev->next = n->next;
  else head_ = n->next;
  if (n->next) n->next->prev = n->prev;
  else tail_ = n->prev;
  n->prev = n->next = nullptr;
}

// Render.
ug_event* EventProcessor::TakeFirstEvent() {
  if (!head_) return nullptr;
  event_node* n = head_;
  Unlink(n);
  return &n->event;
}

void EventProcessor::ClearEvents() {
  while (ug_event* e = TakeFirstEvent()) EventPool::Free(e);
}

// Render.
void EventProcessor::CatchUpClock() {
  const uint32_t now = master_->GetSampleClock();
  // Stops at the first event not before now; raising the earlier ones keeps the list sorted: with
  // now 30, times 10, 20, 50 become 30, 30, 50.
  for (event_node* n = head_; n && sample_time_before(n->event.time, now); n = n->next) n->event.time = now;
  clock_ = now;
}

// Render.
void EventProcessor::DropStaleStateChanges(const connector* c) {
  const uint32_t block_start = master_->GetBlockStart();
  bool kept_first = false;
  for (event_node* n = head_; n;) {
    // Read before Free, which reuses the record's next link for the free list.
    event_node* next = n->next;
    const ug_event& e = n->event;
    if (e.type == UET_STAT_CHANGE && e.payload == c && sample_time_before(e.time, block_start)) {
      // The first match is the earliest: with block start 100, matches at 40, 70 and 100 leave 40
      // and 100.
      if (kept_first) {
        Unlink(n);
        EventPool::Free(&n->event);
      }
      kept_first = true;
    }
    n = next;
  }
}

// Render.
void EventProcessor::DropStateChanges(const connector* c) {
  for (event_node* n = head_; n;) {
    event_node* next = n->next;
    if (n->event.type == UET_STAT_CHANGE && n->event.payload == c) {
      Unlink(n);
      EventPool::Free(&n->event);
    }
    n = next;
  }
}
