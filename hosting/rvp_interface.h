// The calling interface between the system and a module plug-in library (extension "rvp"): the
// exported entry "main", the descriptor, the dispatcher and host-callback opcodes, and the pin,
// event and info records. Plug-in libraries include this header alone.
//
// This is the 64-bit form: every 32-bit slot of the original records that holds an address (or a
// value that may be one) is pointer-sized, and each descriptor field sits at its original slot
// number times the pointer size (magic in slot 0, dispatcher 1, host data 6, process 11).
// Integers that are only ever numbers stay 32-bit. All entries use the C calling convention.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rvp {

// 'RVPL' as a number; a descriptor may also hold the four characters in memory order.
inline constexpr int32_t kMagic = ('R' << 24) | ('V' << 16) | ('P' << 8) | 'L';
inline constexpr int32_t kMagicSwapped = ('L' << 24) | ('P' << 16) | ('V' << 8) | 'R';

struct descriptor;

extern "C" {
using dispatcher_function = intptr_t (*)(descriptor* plugin, int32_t opcode, int32_t index, intptr_t value,
                                         void* ptr, float opt);
using process_function = void (*)(descriptor* plugin, int32_t offset, int32_t count);
using host_callback = intptr_t (*)(descriptor* plugin, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                   float opt);
// The export "main": a new descriptor for one DSP object, null on failure.
using main_function = descriptor* (*)(host_callback host);
}

// Owned by the plug-in; the host reads and writes only the four named fields.
struct descriptor {
  int32_t magic;
  dispatcher_function dispatcher;
  void* plugin_slots_a[4];
  void* host_data;  // the host's object for this descriptor, set after a successful bind
  void* plugin_slots_b[4];
  process_function process;
};
static_assert(offsetof(descriptor, magic) == 0);
static_assert(offsetof(descriptor, dispatcher) == 1 * sizeof(void*));
static_assert(offsetof(descriptor, host_data) == 6 * sizeof(void*));
static_assert(offsetof(descriptor, process) == 11 * sizeof(void*));

// Dispatcher opcodes (host to plug-in).
enum : int32_t {
  kStart = 0,  // value 1
  kClose = 1,
  kSampleRate = 2,  // opt = sample rate
  kBlockSize = 3,   // value = block size
  kUniqueId = 4,    // ptr = zeroed buffer of kInfoTextSize
  kName = 5,        // ptr = zeroed buffer of kInfoTextSize
  kPinInfo = 6,     // index = pin, ptr = zeroed pin_record; non-zero while the pin exists
  kEvent = 7,       // ptr = event_record
  kResume = 8,
  kInformation = 9,  // ptr = info_record, all null before the call
};
inline constexpr int32_t kInfoTextSize = 100;

// Host-callback opcodes (plug-in to host).
enum : int32_t {
  kHostSetOutputState = 0,  // index = pin, value = state, ptr = sample time
  kHostIsConnected = 1,     // index = pin
  kHostSetText = 2,         // index = pin, value = address of the new text
  kHostSampleClock = 3,
  kHostSendMidi = 4,  // value = status | data1 << 8 | data2 << 16, ptr = sample time
  kHostAudioInputs = 5,
  kHostAudioOutputs = 6,
  kHostPinBuffer = 7,  // index = pin; the address of its samples
  kHostBlockStart = 8,
  kHostTimeInfo = 9,  // value = filter flags; the address of the engine's VstTimeInfo
};

// Filled by the plug-in for kPinInfo. variable by datatype: audio, the address of the plug-in's
// float* that receives the pin's buffer; text, the address of its const char* that the host points
// at a host-owned copy; MIDI, unused; others, the plug-in's own variable of the plug's type.
struct pin_record {
  void* variable;
  int32_t direction;  // 0 in, 1 out, 2 container boundary, 3 parameter
  int32_t datatype;   // 0 enumeration (int16), 1 text, 2 MIDI, 3 double, 4 boolean (bool), 5 audio, 6 float
  const char* name;
  const char* default_value;
  const char* list;
  int32_t flags;
};

// Handed with kEvent.
struct event_record {
  uint32_t time;      // absolute sample time
  int32_t type;       // 0 state change, 2 MIDI, ...
  int32_t parameter;  // state change: the pin's new state (0 stop, 1 one-off, 2 run)
  int32_t value;
  intptr_t data;  // state change: the pin index; otherwise the event's data word
};

// Filled by the plug-in for kInformation.
struct info_record {
  const char* name;
  const char* unique_id;
  const char* description;
};

}  // namespace rvp
