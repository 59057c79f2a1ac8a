// The engine's supply of events: a free list of records filled when the engine starts, so that
// queuing an event on the audio thread never allocates. The audio master owns it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/ug_event.h"

class EventPool;

// One pooled record. The event comes first so that a queue can get back from the ug_event
// pointer that modules see to its links.
struct event_node {
  ug_event event;
  event_callback callback;
  event_node* prev;
  event_node* next;
  EventPool* home;
};

inline event_node* node_of(ug_event* e) { return reinterpret_cast<event_node*>(e); }

class EventPool {
 public:
  static constexpr std::size_t kDefaultCapacity = 2048;

  explicit EventPool(std::size_t capacity = kDefaultCapacity);
  EventPool(const EventPool&) = delete;
  EventPool& operator=(const EventPool&) = delete;
  ~EventPool();

  // Render: takes a record from the free list (grows the pool only when the engine holds
  // more events at once than ever before).
  ug_event* Acquire(uint32_t time, int32_t type, int32_t param, int32_t value, void* payload);
  // Render: an event whose payload is a callback {object, fn} held in the record itself.
  ug_event* AcquireCallback(uint32_t time, int32_t type, EventProcessor* object,
                            event_callback::function fn);
  // Render: returns the record to the pool it came from.
  static void Free(ug_event* e);

  std::size_t Capacity() const { return capacity_; }
  std::size_t FreeCount() const { return free_count_; }
  // How often the pool had to grow past its start capacity.
  std::size_t GrowCount() const { return grow_count_; }

 private:
  void AddChunk(std::size_t count);

  std::vector<std::unique_ptr<event_node[]>> chunks_;
  event_node* free_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t free_count_ = 0;
  std::size_t grow_count_ = 0;
};

static_assert(std::is_standard_layout_v<event_node> && offsetof(event_node, event) == 0);
