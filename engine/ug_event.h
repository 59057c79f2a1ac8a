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
  // Private types: from the voice list to a note source (9 also from a note source to the
  // envelopes of its voice), and controller automation from the container to its controls.
  UET_NOTE_ON = 7,
  UET_NOTE_OFF = 8,
  UET_VOICE_CUT = 9,
  UET_PITCH_BEND = 10,
  UET_CHANNEL_PRESSURE = 11,
  UET_GLIDE = 12,  // a note source's master to its voices
  UET_CONTROLLER_AUTOMATION = 15,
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

// The note events (7, 8, 9) carry three 16-bit fields: param holds the channel, value the note
// in its low and the velocity in its high half.
inline int32_t note_event_value(int16_t note, int16_t velocity) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(note)) |
                              static_cast<uint32_t>(static_cast<uint16_t>(velocity)) << 16);
}

// Diagnostic text of a named event type, "UnKnowen" for any other number.
const char* event_type_name(int32_t type);
