#include "engine/event_pool.h"

const char* event_type_name(int32_t type) {
  switch (type) {
    case UET_STAT_CHANGE: return "UET_STAT_CHANGE";
    case UET_SUSPEND: return "UET_SUSPEND";
    case UET_MIDI: return "UET_MIDI";
    case UET_RUN_FUNCTION: return "UET_RUN_FUNCTION";
    case UET_IO_FUNC: return "UET_IO_FUNC";
    case UET_UI_NOTIFY: return "UET_UI_NOTIFY";
    case UET_PROG_CHANGE: return "UET_PROG_CHANGE";
    default: return "UnKnowen";
  }
}

// Engine start.
EventPool::EventPool(std::size_t capacity) { AddRecords(capacity); }

// Engine start.
void EventPool::AddRecords(std::size_t count) {
  if (count == 0) return;
  os::resident_array<event_node> nodes(count);
  // The lowest address is taken first.
  for (std::size_t i = count; i-- > 0;) {
    nodes[i].home = this;
    nodes[i].next = free_;
    free_ = &nodes[i];
  }
  chunks_.push_back(std::move(nodes));
  capacity_ += count;
  free_count_ += count;
}

// Engine start.
void EventPool::Reserve(std::size_t capacity) {
  if (capacity > capacity_) AddRecords(capacity - capacity_);
}

EventPool::~EventPool() = default;

// Render.
ug_event* EventPool::Acquire(uint32_t time, int32_t type, int32_t param, int32_t value, void* payload) {
  // Engine start allocates anyway, and an event lost there is a module that never learns what
  // its input holds.
  if (!free_ && growth_allowed_) AddRecords(kGrowChunk);
  if (!free_) {
    // An allocation here could stall the host's audio; a patch that holds this many events at
    // once has run away, and losing one more is the lesser harm.
    ++drop_count_;
    return nullptr;
  }
  event_node* n = free_;
  free_ = n->next;
  --free_count_;
  n->prev = n->next = nullptr;
  n->event = ug_event{time, type, param, value, payload};
  n->callback = event_callback{nullptr, nullptr};
  return &n->event;
}

// Render.
ug_event* EventPool::AcquireCallback(uint32_t time, int32_t type, EventProcessor* object,
                                     event_callback::function fn) {
  ug_event* e = Acquire(time, type, 0, 0, nullptr);
  if (!e) return nullptr;
  event_node* n = node_of(e);
  n->callback = event_callback{object, fn};
  e->payload = &n->callback;
  return e;
}

// Render.
void EventPool::Free(ug_event* e) {
  if (!e) return;
  event_node* n = node_of(e);
  EventPool* pool = n->home;
  n->prev = nullptr;
  n->next = pool->free_;
  pool->free_ = n;
  ++pool->free_count_;
}
