// A steady engine allocates nothing.
#include <gtest/gtest.h>

#include "engine/audio_master.h"
#include "tests/engine/test_modules.h"
#include "tests/support/counting_allocator.h"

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
  run(8);  // warm-up: the pool settles
  const std::size_t grown = master.GetEventPool().GrowCount();
  EXPECT_EQ(allocations_in([&] { run(200); }), 0);
  EXPECT_EQ(master.GetEventPool().GrowCount(), grown);
  EXPECT_GT(sleepers[0]->rendered, 96);
}
