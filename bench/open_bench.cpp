// The time a host waits for an instance of the demo synth to open: creating the effect, effOpen
// and the resume that starts its engine. The first instance in the process builds every shared
// table; run the program once per figure, since only its first iteration is a first instance.
// The CPU column is the figure to read on a busy machine.
#include <benchmark/benchmark.h>

#include "platform/os/module_path.h"
#include "tests/support/patch_writer.h"
#include "vst/rv_vst.h"

namespace {

intptr_t quiet_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

bool write_demo_synth() {
  fixture::PatchWriter patch;
  fixture::build_demo_synth(patch);
  patch.write_data_file_for(os::own_library_path());
  return true;
}

void start(AEffect* effect) {
  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
  effect->dispatcher(effect, effSetBlockSize, 0, 256, nullptr, 0.0f);
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
}

void stop(AEffect* effect) {
  effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

void open_and_close(benchmark::State& state) {
  AEffect* effect = create_effect(quiet_host);
  if (effect == nullptr) {
    state.SkipWithError("the patch did not load");
    return;
  }
  start(effect);
  state.PauseTiming();
  stop(effect);
  state.ResumeTiming();
}

void BM_FirstInstanceOpen(benchmark::State& state) {
  static const bool written = write_demo_synth();
  benchmark::DoNotOptimize(written);
  for (auto _ : state) open_and_close(state);
}
BENCHMARK(BM_FirstInstanceOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

// A further instance opens while another one runs, as in a host's project: the tables the
// running one holds are shared, and the last instance to close frees them.
void BM_LaterInstanceOpen(benchmark::State& state) {
  static const bool written = write_demo_synth();
  benchmark::DoNotOptimize(written);
  AEffect* running = create_effect(quiet_host);
  if (running == nullptr) {
    state.SkipWithError("the patch did not load");
    return;
  }
  start(running);
  for (auto _ : state) open_and_close(state);
  stop(running);
}
BENCHMARK(BM_LaterInstanceOpen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
