/*
 * Checks that a block of VST events keeps its events in order as it grows, and what clearing and
 * freeing do to its count and capacity.
 */
#include <gtest/gtest.h>

#include "hosting/vst_events_block.h"

namespace vst_events_block_test {

namespace {
// The braces zero the fields not set here. 0x90 is a note-on for the first channel, with velocity
// 100.
VstMidiEvent note(int32_t delta, uint8_t key) {
  VstMidiEvent event{};
  event.type = kVstMidiType;
  event.byteSize = sizeof(VstMidiEvent);
  event.deltaFrames = delta;
  event.midiData[0] = static_cast<char>(0x90);
  event.midiData[1] = static_cast<char>(key);
  event.midiData[2] = 100;
  return event;
}

const VstMidiEvent* event_at(VstEvents* events, int i) {
  return reinterpret_cast<const VstMidiEvent*>(vst_event_slots(events)[i]);
}
}  // namespace

TEST(VstEventsBlock, GrowsByTenAndKeepsEveryEventInOrder) {
  VstEventsBlock block;
  EXPECT_EQ(block.Capacity(), 10);
  for (int i = 0; i < 25; ++i) block.Append(note(i, static_cast<uint8_t>(40 + i)));
  // Room goes 10, 20, 30: the 11th and the 21st event each add ten.
  EXPECT_EQ(block.Capacity(), 30);
  VstEvents* events = block.Events();
  ASSERT_EQ(events->numEvents, 25);
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(event_at(events, i)->deltaFrames, i);
    EXPECT_EQ(event_at(events, i)->midiData[1], 40 + i);
  }
}

TEST(VstEventsBlock, ClearKeepsTheRoomAndFreeGivesItBack) {
  VstEventsBlock block;
  block.Reserve(64);
  for (int i = 0; i < 12; ++i) block.Append(note(i, 60));
  block.Clear();
  EXPECT_EQ(block.Events()->numEvents, 0);
  EXPECT_EQ(block.Capacity(), 64);
  block.Append(note(7, 61));
  // Offset 7 rather than the old first event's 0 shows that appending starts again at slot 0.
  EXPECT_EQ(event_at(block.Events(), 0)->deltaFrames, 7);
  block.Free();
  EXPECT_EQ(block.Count(), 0);
  // Freeing returns to a new block's ten slots, not to zero.
  EXPECT_EQ(block.Capacity(), 10);
}

}  // namespace vst_events_block_test
