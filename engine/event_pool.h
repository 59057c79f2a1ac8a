// The engine's supply of events: a free list of records filled when the engine starts, so that
// queuing an event on the audio thread never allocates. The audio master owns it and sizes it for
// the patch before opening the modules; it grows only while the engine starts, when every wired
// input queues its first state change; while rendering, an event asked for while every record is
// in use is dropped and counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/ug_event.h"
#include "platform/os/resident_memory.h"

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
  // The least a pool holds, at 72 bytes a record: an engine without modules, and the room a small
  // patch leaves for what no wire accounts for (the panel's notifications, timed callbacks).
  static constexpr std::size_t kFloor = 512;
  // Records added at a time while growth is allowed.
  static constexpr std::size_t kGrowChunk = 1024;

  explicit EventPool(std::size_t capacity = kFloor);
  EventPool(const EventPool&) = delete;
  EventPool& operator=(const EventPool&) = delete;
  ~EventPool();

  // Engine start: while allowed, a request that finds no free record adds records instead of
  // failing. The engine allows it only around opening its modules, never while rendering.
  void AllowGrowth(bool allowed) { growth_allowed_ = allowed; }
  // Engine start: adds records until the pool holds at least capacity.
  void Reserve(std::size_t capacity);

  // Render: takes a record from the free list; null, counted as a drop, when none is free.
  ug_event* Acquire(uint32_t time, int32_t type, int32_t param, int32_t value, void* payload);
  // Render: an event whose payload is a callback {object, fn} held in the record itself; null
  // as Acquire.
  ug_event* AcquireCallback(uint32_t time, int32_t type, EventProcessor* object, event_callback::function fn);
  // Render: returns the record to the pool it came from.
  static void Free(ug_event* e);

  std::size_t Capacity() const { return capacity_; }
  std::size_t FreeCount() const { return free_count_; }
  // How many events were dropped because every record was in use.
  std::size_t DropCount() const { return drop_count_; }

 private:
  // Engine start.
  void AddRecords(std::size_t count);

  std::vector<os::resident_array<event_node>> chunks_;  // zeroed, each page present
  event_node* free_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t free_count_ = 0;
  std::size_t drop_count_ = 0;
  bool growth_allowed_ = false;
};

static_assert(std::is_standard_layout_v<event_node> && offsetof(event_node, event) == 0);
