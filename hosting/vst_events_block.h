// A growable block of VST MIDI events in the layout the interface passes (VstEvents), owned by
// the effect for its events to the host and by each hosted plug-in module for its events in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vst2/vst2_abi.h"

// A MIDI event's byteSize as the interface documents it: the bytes after the type and size words
// (24). Some hosts give the whole record (32); a reader takes either.
inline constexpr int32_t kVstMidiEventByteSize =
    static_cast<int32_t>(sizeof(VstMidiEvent) - offsetof(VstMidiEvent, deltaFrames));

class VstEventsBlock {
 public:
  static constexpr int32_t kGrowBy = 10;

  VstEventsBlock() { Reserve(kGrowBy); }
  VstEventsBlock(const VstEventsBlock&) = delete;
  VstEventsBlock& operator=(const VstEventsBlock&) = delete;

  // Appends a copy of the event; a full block first grows by kGrowBy entries (an allocation, so
  // callers on the audio thread reserve room at engine start).
  void Append(const VstMidiEvent& event);
  // Forgets every event; the room stays.
  void Clear();
  // Forgets the events and gives the room back.
  void Free();
  // Makes room for at least count events.
  void Reserve(int32_t count);

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return static_cast<int32_t>(events_.size()); }
  // The block as the interface lays it out; valid until the next Append, Reserve or Free.
  VstEvents* Events() { return header(); }
  const VstMidiEvent& At(int32_t index) const { return events_[static_cast<size_t>(index)]; }

 private:
  VstEvents* header() { return reinterpret_cast<VstEvents*>(block_.get()); }
  void Relink();

  std::vector<VstMidiEvent> events_;
  std::unique_ptr<intptr_t[]> block_;  // VstEvents header, then one pointer per event slot
  int32_t count_ = 0;
};
