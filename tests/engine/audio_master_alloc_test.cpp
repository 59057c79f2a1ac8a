// A steady engine allocates nothing.
#include <gtest/gtest.h>

#include "engine/audio_master.h"
#include "engine/ug_container.h"
#include "tests/engine/test_modules.h"
#include "tests/support/counting_allocator.h"

namespace audio_master_alloc_test {

using counting_allocator::allocations_in;

// Streaming chain, sleepers woken by state changes and panel messages through the ring: the
// steady state of a patch, rendered over host spans of awkward sizes.
TEST(EngineAllocation, SteadyProcessAllocatesNothing) {
  RvAudioMaster master(nullptr);
  auto source = make_module<TestSource>(master, 100);
  std::vector<std::unique_ptr<TestPassThrough>> chain;
  std::vector<std::unique_ptr<TestFollower>> sleepers;
  UPlug* upstream = source->get_plug(0);
  for (int i = 0; i < 8; ++i) {
    chain.push_back(make_module<TestPassThrough>(master, 90 - i));
    wire(upstream, chain.back()->get_plug(0));
    upstream = chain.back()->get_plug(1);
  }
  for (int i = 0; i < 8; ++i) {
    sleepers.push_back(make_module<TestFollower>(master, 50 - i));
    wire(source->get_plug(0), sleepers.back()->get_plug(0));
  }
  master.Open(nullptr);
  source->open();
  for (auto& m : chain) m->open();
  for (auto& m : sleepers) m->open();

  const int32_t spans[] = {250, 1, 64, 96, 511, 7};
  auto run = [&](int rounds) {
    for (int r = 0; r < rounds; ++r) {
      // Each round the source turns static for a while (the sleepers hold, then sleep) and
      // streams again, and the panel posts a value.
      source->get_plug(0)->SetState(master.GetSampleClock(), r % 2 ? ST_RUN : ST_STOP);
      master.Post(sleepers[r % sleepers.size()].get(), 1, r);
      for (int32_t n : spans) master.Process(n);
    }
  };
  run(8);  // warm-up
  EXPECT_EQ(allocations_in([&] { run(200); }), 0);
  EXPECT_EQ(master.GetEventPool().DropCount(), 0u);
  EXPECT_GT(sleepers[0]->rendered, 96);
}

namespace {
// Counts the runs of its callback.
class CallbackTarget : public TestRecorder {
 public:
  ug_base* new_instance() override { return new CallbackTarget; }
  void mark() { ++called; }
  int called = 0;
};
}  // namespace

// A pool whose every record is in use hands out nothing, allocates nothing and counts the loss;
// each way a module queues an event survives the missing record, and a freed record serves again.
TEST(EventPool, WhileGrowthIsAllowedAFullPoolAddsRecordsAndAfterwardsDropsAgain) {
  EventPool pool(2);
  std::vector<ug_event*> held;
  pool.AllowGrowth(true);
  for (int i = 0; i < 3; ++i) held.push_back(pool.Acquire(0, UET_MIDI, i, 0, nullptr));
  for (ug_event* e : held) ASSERT_NE(e, nullptr);
  EXPECT_EQ(held[2]->param, 2);
  EXPECT_EQ(pool.Capacity(), 2 + EventPool::kGrowChunk);
  EXPECT_EQ(pool.DropCount(), 0u);
  pool.AllowGrowth(false);
  while (pool.FreeCount() > 0) held.push_back(pool.Acquire(0, UET_MIDI, 0, 0, nullptr));
  EXPECT_EQ(pool.Acquire(0, UET_MIDI, 0, 0, nullptr), nullptr);
  EXPECT_EQ(pool.Capacity(), 2 + EventPool::kGrowChunk);
  EXPECT_EQ(pool.DropCount(), 1u);
  for (ug_event* e : held) EventPool::Free(e);
  EXPECT_EQ(pool.FreeCount(), pool.Capacity());
}

// The engine sizes its pool for the patch before opening it, in proportion to the patch: after
// the first samples every wire can hold a change while another waits on it, where a pool filled
// only as far as opening needed would drop them.
TEST(EventPool, TheEngineSizesThePoolForThePatchBeforeOpeningIt) {
  for (int followers : {8, 3000}) {
    SCOPED_TRACE(testing::Message() << followers << " wired inputs");
    RvAudioMaster master(nullptr);
    ug_container root;
    root.SetMaster(&master);
    auto* source = static_cast<TestSource*>(root.add_module(make_module<TestSource>(master, 100)));
    std::vector<TestFollower*> sleepers;
    for (int i = 0; i < followers; ++i) {
      sleepers.push_back(static_cast<TestFollower*>(root.add_module(make_module<TestFollower>(master, 50))));
      wire(source->get_plug(0), sleepers.back()->get_plug(0));
    }
    root.link_io();
    root.sort_modules();
    master.Open(&root);
    master.Process(96);
    const uint32_t now = master.GetSampleClock();
    source->get_plug(0)->SetState(now, ST_RUN);
    source->get_plug(0)->SetState(now + 1, ST_STOP);
    master.Process(96);
    EXPECT_EQ(master.GetEventPool().DropCount(), 0u);
    EXPECT_LT(master.GetEventPool().Capacity(), EventPool::kFloor + 3u * followers);
    for (const TestFollower* s : sleepers) ASSERT_GT(s->rendered, 96);
  }
}

TEST(EventPool, AFullPoolDropsAndCountsWithoutAllocating) {
  TestMaster master(8);
  auto source = make_module<TestSource>(master, 2);
  auto target = make_module<CallbackTarget>(master, 1);
  wire(source->get_plug(0), target->get_plug(0));
  source->open();
  target->open();
  master.Process(96);
  target->arrivals.clear();

  std::vector<ug_event*> held;
  while (master.pool.FreeCount() > 0) held.push_back(master.pool.Acquire(0, UET_MIDI, 0, 0, nullptr));
  ug_event* plain = held.front();
  ug_event* callback = plain;
  target->spans.reserve(target->spans.size() + 8);  // the test module's own record of its calls
  EXPECT_EQ(allocations_in([&] {
              plain = master.pool.Acquire(0, UET_MIDI, 0, 0, nullptr);
              callback = master.pool.AcquireCallback(0, UET_RUN_FUNCTION, target.get(), nullptr);
              source->get_plug(0)->SetState(master.sample_clock, ST_RUN);
              target->queue_program_change(master.sample_clock, 3);
              target->run_at(master.sample_clock, &CallbackTarget::mark);
              master.Process(96);
            }),
            0);
  EXPECT_EQ(plain, nullptr);
  EXPECT_EQ(callback, nullptr);
  EXPECT_EQ(master.pool.DropCount(), 5u);
  EXPECT_TRUE(target->arrivals.empty());
  EXPECT_EQ(target->called, 0);

  EventPool::Free(held.back());
  held.pop_back();
  target->queue_program_change(master.sample_clock, 4);
  master.Process(96);
  ASSERT_EQ(target->arrivals.size(), 1u);
  EXPECT_EQ(target->arrivals[0].param, 4);
  EXPECT_EQ(master.pool.DropCount(), 5u);
  for (ug_event* e : held) EventPool::Free(e);
}

}  // namespace audio_master_alloc_test
