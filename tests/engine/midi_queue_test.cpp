/*
 * Tests a ring of timed MIDI records with one writer and several independent readers. An output
 * owns the records and the write index, while each attached input keeps its own position, so a
 * record is not used up when one reader takes it. The unread records of attached inputs limit how
 * far the writer may go, and a push that finds no room returns false. Some tests read through a
 * plain index instead of an input.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/midi_queue.h"
#include "tests/engine/test_modules.h"

namespace midi_queue_test {

namespace {

// Packs a note-on into one word: status 0x90 in the low byte, the note above it and velocity 100
// above that. Note 60 gives 0x643C90.
midi_fifo_record Note(uint32_t time, uint32_t note) { return {time, 0, 0x90u | (note << 8) | (100u << 16)}; }

// Reads to the end and so moves this reader's position; other readers keep theirs.
std::vector<uint32_t> DrainTimes(midi_input& reader) {
  std::vector<uint32_t> times;
  while (!reader.AtEnd()) times.push_back(reader.Pop().time);
  return times;
}

TEST(MidiQueue, EveryInputOnAnOutputReceivesEveryRecord) {
  midi_output queue;
  midi_input a, b;
  a.Attach(&queue);
  b.Attach(&queue);
  queue.Push(Note(1, 60));
  queue.Push(Note(2, 62));
  EXPECT_EQ(a.Peek().time, 1u);
  EXPECT_EQ(DrainTimes(a), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(queue.GetReadIndex(), 2);
  EXPECT_EQ(b.Pop().time, 1u);
  EXPECT_EQ(queue.GetReadIndex(), 1);  // whichever reader read last
  EXPECT_EQ(DrainTimes(b), (std::vector<uint32_t>{2}));
  const midi_fifo_record end = a.Pop();
  // Popping at the end yields a record of zeros. Combining the fields with OR checks all three at
  // once.
  EXPECT_EQ(end.time | end.reserved | end.message, 0u);
}

TEST(MidiQueue, IndexReadersPeekAndPopAndWrapAround) {
  midi_output queue;
  ASSERT_TRUE(queue.SetCapacity(3));
  int32_t index = 0;
  // Seven records pass through a ring of three, so the index has to wrap more than once. Popping
  // after each push keeps the ring from filling.
  for (uint32_t t = 1; t <= 7; ++t) {
    ASSERT_TRUE(queue.Push(Note(t, 60)));
    EXPECT_EQ(queue.PeekAt(index).time, t);
    EXPECT_EQ(queue.PopAt(index).time, t);
    EXPECT_EQ(queue.PeekAt(index).message, 0u);
  }
  EXPECT_EQ(queue.GetReadIndex(), index);
}

TEST(MidiQueue, FullQueueDropsTheNewestRecordAndReportsOnce) {
  TestMaster master;
  auto source = make_module<TestSource>(master);
  midi_input reader;
  reader.Attach(&source->midi);
  for (uint32_t t = 0; t < 399; ++t) ASSERT_TRUE(source->midi.Push(Note(t, 60)));
  // The full queue refuses the new record instead of overwriting the oldest. Both refusals are
  // counted, but the master gets a single message.
  EXPECT_FALSE(source->midi.Push(Note(1000, 61)));
  EXPECT_FALSE(source->midi.Push(Note(1001, 61)));
  EXPECT_EQ(source->midi.GetDroppedCount(), 2);
  ASSERT_EQ(master.messages.size(), 1u);
  EXPECT_EQ(master.messages[0], "TestSource : MIDI queue full, messages were dropped");

  std::vector<uint32_t> times = DrainTimes(reader);
  ASSERT_EQ(times.size(), 399u);  // every unread record survived, in order
  for (uint32_t t = 0; t < 399; ++t) EXPECT_EQ(times[t], t);
  EXPECT_TRUE(source->midi.Push(Note(2000, 62)));  // room again once read
  EXPECT_EQ(master.messages.size(), 1u);
}

TEST(MidiQueue, SlowestReaderBoundsTheWriter) {
  midi_output queue;
  queue.SetCapacity(4);
  midi_input fast, slow;
  fast.Attach(&queue);
  slow.Attach(&queue);
  for (uint32_t t = 0; t < 3; ++t) queue.Push(Note(t, 60));
  DrainTimes(fast);
  // Three unread records fill a capacity of four, as one slot stays free to tell full from empty.
  // The fast reader has drained its side, but the slow one still needs all three.
  EXPECT_FALSE(queue.Push(Note(9, 60)));
  slow.Pop();
  EXPECT_TRUE(queue.Push(Note(9, 60)));
}

TEST(MidiQueue, AnOutputWithoutReadersNeverReportsFull) {
  midi_output queue;
  // Far more pushes than the 399 unread records that a default queue accepts with a reader
  // attached.
  for (uint32_t t = 0; t < 1000; ++t) ASSERT_TRUE(queue.Push(Note(t, 60)));
}

TEST(MidiQueue, SharedEmptyQueueAndUnattachedReadersAreAlwaysAtTheirEnd) {
  midi_input unattached;
  EXPECT_TRUE(unattached.AtEnd());
  EXPECT_EQ(unattached.Pop().message, 0u);
  midi_input reader;
  reader.Attach(&midi_output::shared_empty());
  EXPECT_FALSE(midi_output::shared_empty().Push(Note(1, 60)));
  EXPECT_TRUE(reader.AtEnd());
}

TEST(MidiQueue, ShrinkingTheCapacityNeverLeavesAnIndexOutsideTheRing) {
  midi_output queue;
  midi_input reader;
  reader.Attach(&queue);
  for (uint32_t t = 0; t < 10; ++t) queue.Push(Note(t, 60));
  // The write index stood at 10, outside a ring of four. Resizing drops the unread records and
  // sends both the writer and the attached reader back to 0.
  ASSERT_TRUE(queue.SetCapacity(4));
  EXPECT_EQ(queue.GetWriteIndex(), 0);
  EXPECT_EQ(reader.GetPosition(), 0);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_TRUE(queue.Push(Note(20, 60)));
  EXPECT_EQ(DrainTimes(reader), (std::vector<uint32_t>{20}));
  EXPECT_FALSE(queue.SetCapacity(0));
}

TEST(MidiQueue, ReaderOutlivingItsQueueIsDetached) {
  midi_input reader;
  {
    midi_output queue;
    reader.Attach(&queue);
  }
  // The queue clears the pointer in its readers when it is destroyed; otherwise AtEnd would follow
  // a pointer to a dead object.
  EXPECT_EQ(reader.GetQueue(), nullptr);
  EXPECT_TRUE(reader.AtEnd());
}

}  // namespace

}  // namespace midi_queue_test
