// A timed event: everything that happens inside the engine at a given sample other than streaming
// audio. Events come from the engine's EventPool and belong to the queue they are inserted into.
#pragma once

#include <cstddef>
#include <cstdint>

class EventProcessor;

// Sample times are unsigned counts that wrap after 2^32 samples (about a day at 48 kHz), so two
// times are compared by their signed distance, never by their raw values.
inline bool sample_time_before(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

enum : int32_t {
  UET_STAT_CHANGE = 0,
  UET_SUSPEND = 1,
  UET_MIDI = 2,
  UET_RUN_FUNCTION = 3,
  UET_IO_FUNC = 4,
  UET_UI_NOTIFY = 5,
  UET_PROG_CHANGE = 6,
};

// The field order and types are those the module plug-ins see; only the payload widens to a
// pointer on this platform.
struct ug_event {
  uint32_t time;
  int32_t type;
  int32_t param;
  int32_t value;
  void* payload;
};
static_assert(sizeof(ug_event) == 24);
static_assert(offsetof(ug_event, time) == 0 && offsetof(ug_event, type) == 4);
static_assert(offsetof(ug_event, param) == 8 && offsetof(ug_event, value) == 12);
static_assert(offsetof(ug_event, payload) == 16);

// A deferred call carried by "UET_RUN_FUNCTION" and "UET_IO_FUNC" events; it lives inside the
// event's pool record, so freeing the event frees it.
struct event_callback {
  using function = void (EventProcessor::*)();
  EventProcessor* object;
  function fn;
  void Call() const { (object->*fn)(); }
};

// Diagnostic text of a named event type, "UnKnowen" for any other number.
const char* event_type_name(int32_t type);
