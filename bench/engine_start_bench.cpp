// The time a host waits for a large patch to open and start: creating the effect (which reads the
// patch), effOpen and the resume that builds and starts the engine, for patches of N modules. One
// patch holds N oscillators that feed nothing; the other N/2 oscillators each wired into a VCA
// whose outputs go nowhere, so that the graph has edges to follow. The patch is written once
// per size, outside the timing.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/bench_host.h"
#include "platform/os/module_path.h"
#include "tests/support/patch_writer.h"
#include "vst/rv_vst.h"

namespace {

enum class shape { unwired, pairs };

void write_patch(shape form, int modules) {
  fixture::PatchWriter patch;
  if (form == shape::unwired) {
    for (int i = 0; i < modules; ++i) patch.add("Oscillator");
  } else {
    for (int i = 0; i < modules / 2; ++i)
      patch.wire(patch.add("Oscillator"), "Audio Out", patch.add("VCA"), "Signal");
  }
  patch.write_data_file_for(os::own_library_path());
}

void open_and_start(benchmark::State& state, shape form) {
  const int modules = static_cast<int>(state.range(0));
  write_patch(form, modules);
  for (auto _ : state) {
    AEffect* effect = create_effect(bench_host::quiet_host);
    if (effect == nullptr) {
      state.SkipWithError("the patch did not load");
      return;
    }
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, static_cast<float>(bench_host::kRate));
    effect->dispatcher(effect, effSetBlockSize, 0, 256, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    state.PauseTiming();
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    state.ResumeTiming();
  }
  state.counters["per_module"] = benchmark::Counter(static_cast<double>(state.iterations()) * modules,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_OpenAndStartUnwiredOscillators(benchmark::State& state) { open_and_start(state, shape::unwired); }
BENCHMARK(BM_OpenAndStartUnwiredOscillators)->Arg(1000)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_OpenAndStartOscillatorVcaPairs(benchmark::State& state) { open_and_start(state, shape::pairs); }
BENCHMARK(BM_OpenAndStartOscillatorVcaPairs)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
