// Counts heap allocations made on the calling thread while a test asks for it. The replacement
// operators serve the whole test_engine binary but count only inside a counting scope, so other
// tests are undisturbed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "engine/audio_master.h"
#include "tests/engine/test_modules.h"

namespace {
thread_local bool counting = false;
thread_local long allocations = 0;

void* allocate(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

struct CountingScope {
  CountingScope() {
    allocations = 0;
    counting = true;
  }
  ~CountingScope() { counting = false; }
};
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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
  {
    CountingScope scope;
    run(200);
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(master.GetEventPool().GrowCount(), grown);
  EXPECT_GT(sleepers[0]->rendered, 96);
}
