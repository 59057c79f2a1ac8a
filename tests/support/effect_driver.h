// In-process hosting of the effect for tests: MIDI events as a host builds them, and the block of
// event pointers processEvents takes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/vst2/vst2_abi.h"

namespace effect_driver {

// A host that answers its version and nothing else.
inline intptr_t quiet_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

inline VstMidiEvent midi_event(int32_t delta, uint8_t status, uint8_t a, uint8_t b) {
  VstMidiEvent e{};
  e.type = kVstMidiType;
  e.byteSize = sizeof e;
  e.deltaFrames = delta;
  e.midiData[0] = static_cast<char>(status);
  e.midiData[1] = static_cast<char>(a);
  e.midiData[2] = static_cast<char>(b);
  return e;
}

// Owns the events and the VstEvents block that points at them.
struct EventList {
  explicit EventList(std::vector<VstMidiEvent> list) : events(std::move(list)) {
    storage.resize(sizeof(VstEvents) + events.size() * sizeof(VstEvent*));
    auto* block = reinterpret_cast<VstEvents*>(storage.data());
    block->numEvents = static_cast<int32_t>(events.size());
    for (size_t i = 0; i < events.size(); ++i) vst_event_slots(block)[i] = reinterpret_cast<VstEvent*>(&events[i]);
  }
  VstEvents* get() { return reinterpret_cast<VstEvents*>(storage.data()); }
  std::vector<VstMidiEvent> events;
  std::vector<unsigned char> storage;
};

}  // namespace effect_driver
