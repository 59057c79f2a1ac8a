// Cost of the engine's block loop: a chain of streaming pass-through modules and a set of
// sleeping modules rendered over 96-sample blocks, in nanoseconds per module per block.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/audio_master.h"
#include "tests/engine/test_modules.h"

namespace {

// Source -> N pass-throughs in a chain, plus N followers of a static source that sleep.
struct Patch {
  explicit Patch(int n) {
    source = make_module<TestSource>(master, 1000);
    still = make_module<TestSource>(master, 999);
    still->set_process_routine(&ug_base::process_sleep);
    UPlug* upstream = source->get_plug(0);
    for (int i = 0; i < n; ++i) {
      chain.push_back(make_module<TestPassThrough>(master, 900 - i));
      wire(upstream, chain.back()->get_plug(0));
      upstream = chain.back()->get_plug(1);
      sleepers.push_back(make_module<TestFollower>(master, 100 - i));
      wire(still->get_plug(0), sleepers.back()->get_plug(0));
    }
    source->get_plug(0)->state = ST_RUN;
    master.Open(nullptr);
    source->open();
    still->open();
    for (auto& m : chain) m->open();
    for (auto& m : sleepers) m->open();
    master.Process(4 * kEngineBlockSize);  // the followers hold one block, then sleep
  }

  RvAudioMaster master{nullptr};
  std::unique_ptr<TestSource> source;
  std::unique_ptr<TestSource> still;
  std::vector<std::unique_ptr<TestPassThrough>> chain;
  std::vector<std::unique_ptr<TestFollower>> sleepers;
};

void report(benchmark::State& state, int modules) {
  // Printed in seconds with an SI prefix: "2.5n" is 2.5 ns.
  state.counters["per_module_block"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * modules,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StreamingChain(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Patch patch(n);
  for (auto _ : state) patch.master.Process(kEngineBlockSize);
  report(state, n);
}

void BM_SleepingModules(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Patch patch(n);
  // Only the sleepers remain: what they cost is the walk over an empty run list.
  for (auto& m : patch.chain) patch.master.RemoveModule(m.get());
  patch.master.RemoveModule(patch.source.get());
  for (auto _ : state) patch.master.Process(kEngineBlockSize);
  report(state, n);
}

}  // namespace

BENCHMARK(BM_StreamingChain)->Arg(1)->Arg(16)->Arg(256);
BENCHMARK(BM_SleepingModules)->Arg(1)->Arg(16)->Arg(256);
BENCHMARK_MAIN();
