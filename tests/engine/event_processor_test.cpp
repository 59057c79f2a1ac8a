/*
 * Checks the time-ordered event queue of a processor and the pool its records come from. A test
 * inserts records taken from the master's pool, changes the queue and then drains it, comparing
 * parameters or times in the order they come out. Each drained record is freed by hand, so a full
 * free list afterwards shows that nothing was lost.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/event_processor.h"
#include "tests/engine/test_modules.h"

namespace event_processor_test {

namespace {

// A processor whose queue the tests read back in order.
class QueueFixture : public ::testing::Test {
 protected:
  // The parameter serves as a label, so a test can tell from the drained list which record came
  // out where.
  ug_event* Add(uint32_t time, int32_t param, int32_t type = UET_PROG_CHANGE, void* payload = nullptr) {
    ug_event* e = master.pool.Acquire(time, type, param, 0, payload);
    processor.InsertEvent(e);
    return e;
  }
  std::vector<int32_t> DrainParams() {
    std::vector<int32_t> params;
    // Taking an event hands it to the caller, who must free it; the value is read before that.
    while (ug_event* e = processor.TakeFirstEvent()) {
      params.push_back(e->param);
      EventPool::Free(e);
    }
    return params;
  }

  // Declared before the processor, which is given its address and is destroyed first, while the
  // pool still exists.
  TestMaster master;
  EventProcessor processor{&master};
};

TEST_F(QueueFixture, EventsAtTheSameTimeRunInQueueOrder) {
  Add(20, 1);
  Add(20, 2);
  Add(20, 3);
  Add(10, 4);  // later, but earlier in time: goes in front
  Add(30, 5);
  Add(20, 6);
  EXPECT_EQ(DrainParams(), (std::vector<int32_t>{4, 1, 2, 3, 6, 5}));
}

TEST_F(QueueFixture, OrderHoldsAcrossTheSampleClockWrap) {
  // By plain comparison 0xFFFFFFF0 would be last; across the wrap it lies 32 samples before 0x10
  // and comes out first.
  Add(0x00000010u, 1);
  Add(0xFFFFFFF0u, 2);
  Add(0x00000000u, 3);
  Add(0xFFFFFFFFu, 4);
  EXPECT_EQ(DrainParams(), (std::vector<int32_t>{2, 4, 3, 1}));
}

TEST(SampleTime, ComparisonsAreWrapSafe) {
  // The distance counts, not the size: 0xFFFFFF00 is 512 samples before 0x100, and 0x7FFFFFFF is
  // one before 0x80000000.
  struct Case {
    uint32_t a, b;
    bool before;
  };
  const Case cases[] = {
      {1, 2, true},
      {2, 1, false},
      {5, 5, false},
      {0xFFFFFFFFu, 0, true},
      {0, 0xFFFFFFFFu, false},
      {0xFFFFFF00u, 0x100u, true},
      {0x7FFFFFFFu, 0x80000000u, true},
  };
  for (const Case& c : cases) EXPECT_EQ(sample_time_before(c.a, c.b), c.before) << c.a << " vs " << c.b;
}

struct CallCounter : EventProcessor {
  void Count() { ++calls; }
  int calls = 0;
};

TEST_F(QueueFixture, ClearingFreesCallbacksWithoutRunningThem) {
  CallCounter target;
  // The cast to the base's member pointer holds because the target really is a CallCounter.
  processor.InsertEvent(master.pool.AcquireCallback(5, UET_RUN_FUNCTION, &target,
                                                    static_cast<event_callback::function>(&CallCounter::Count)));
  Add(7, 1);
  processor.ClearEvents();
  EXPECT_EQ(target.calls, 0);
  EXPECT_FALSE(processor.HasEvents());
  EXPECT_EQ(master.pool.FreeCount(), master.pool.Capacity());
}

TEST_F(QueueFixture, CatchUpClockMovesOnlyStaleEventsToTheMastersTime) {
  master.sample_clock = 100;
  Add(40, 1);
  Add(99, 2);
  Add(100, 3);
  Add(150, 4);
  // Times 40 and 99 are raised to 100; 100 and 150 stay as they are.
  processor.CatchUpClock();
  EXPECT_EQ(processor.GetClock(), 100u);
  std::vector<uint32_t> times;
  while (ug_event* e = processor.TakeFirstEvent()) {
    times.push_back(e->time);
    EventPool::Free(e);
  }
  EXPECT_EQ(times, (std::vector<uint32_t>{100, 100, 100, 150}));
}

TEST_F(QueueFixture, DropStaleStateChangesKeepsTheEarliestAndTheCurrentBlock) {
  master.StartAt(960);
  connector mine{}, other{};
  // Ten changes at 100, 150 and so on to 550, all behind the master's 960. The one at 100 stays
  // and the other nine go back to the pool.
  for (uint32_t t = 0; t < 10; ++t) Add(100 + t * 50, static_cast<int32_t>(t), UET_STAT_CHANGE, &mine);
  Add(200, 100, UET_STAT_CHANGE, &other);
  Add(970, 200, UET_STAT_CHANGE, &mine);  // in the current block
  Add(300, 300);                          // not a state change
  processor.DropStaleStateChanges(&mine);
  EXPECT_EQ(DrainParams(), (std::vector<int32_t>{0, 100, 300, 200}));
  EXPECT_EQ(master.pool.FreeCount(), master.pool.Capacity());
}

TEST(EventPool, RecordsComeBackToTheFreeListAndAreHandedOutAgain) {
  EventPool pool(4);
  std::vector<ug_event*> held;
  // The pool is made for 4 records and 12 are taken over three rounds, so freed ones have to come
  // round again.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 4; ++i) held.push_back(pool.Acquire(i, UET_MIDI, i, 0, nullptr));
    for (int i = 0; i < 4; ++i) ASSERT_NE(held[i], nullptr);
    // Read only after all four are taken, so two requests given the same record would show.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(held[i]->param, i);
    for (ug_event* e : held) EventPool::Free(e);
    held.clear();
    EXPECT_EQ(pool.FreeCount(), pool.Capacity());
  }
  EXPECT_EQ(pool.DropCount(), 0u);
}

TEST(EventTypeName, NamesTheSevenTypesAndNothingElse) {
  EXPECT_STREQ(event_type_name(UET_STAT_CHANGE), "UET_STAT_CHANGE");
  EXPECT_STREQ(event_type_name(UET_RUN_FUNCTION), "UET_RUN_FUNCTION");
  EXPECT_STREQ(event_type_name(UET_PROG_CHANGE), "UET_PROG_CHANGE");
  // Numbers without a type, above or below the range, get the fallback text, compared letter for
  // letter.
  EXPECT_STREQ(event_type_name(7), "UnKnowen");
  EXPECT_STREQ(event_type_name(-1), "UnKnowen");
}

}  // namespace

}  // namespace event_processor_test
