#include "engine/event_pool.h"

namespace {
constexpr std::size_t kGrowChunk = 256;
}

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

EventPool::EventPool(std::size_t capacity) {
  chunks_.reserve(16);
  AddChunk(capacity == 0 ? 1 : capacity);
}

EventPool::~EventPool() = default;

void EventPool::AddChunk(std::size_t count) {
  auto chunk = std::make_unique<event_node[]>(count);
  for (std::size_t i = 0; i < count; ++i) {
    chunk[i].home = this;
    chunk[i].next = free_;
    free_ = &chunk[i];
  }
  chunks_.push_back(std::move(chunk));
  capacity_ += count;
  free_count_ += count;
}

// Render.
ug_event* EventPool::Acquire(uint32_t time, int32_t type, int32_t param, int32_t value,
                             void* payload) {
  if (!free_) {
    // Losing an event would lose a note or a state change; a rare allocation is the lesser harm.
    AddChunk(kGrowChunk);
    ++grow_count_;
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
