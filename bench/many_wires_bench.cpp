// The first block of a patch whose N oscillators all feed one input (a VCA's "Signal", through
// the summer the engine puts in front of it): every oscillator's first state change reaches that
// summer within the block, on the host's audio thread. The figure per wire stays flat while the
// block grows linearly with N. Beside it, the first block of N oscillators that feed nothing, the
// part of the cost that is the oscillators' own, and the compared library's first block after its
// resume, in the same run. Creating, opening and resuming are outside the timing. Then the engine
// stop that follows, which takes the wires down, beside the same for the unwired oscillators.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "platform/os/module_path.h"
#include "tests/support/patch_writer.h"
#include "vst/rv_vst.h"

namespace {

constexpr int kFrames = 96;

void write_patch(int oscillators, bool wired) {
  fixture::PatchWriter patch;
  CUG* vca = patch.add("VCA");
  patch.expose(vca, "Output");
  for (int i = 0; i < oscillators; ++i) {
    CUG* oscillator = patch.add("Oscillator");
    if (wired) patch.wire(oscillator, "Audio Out", vca, "Signal");
  }
  patch.write_data_file_for(os::own_library_path());
}

void resume(AEffect* effect) {
  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, static_cast<float>(bench_host::kRate));
  effect->dispatcher(effect, effSetBlockSize, 0, kFrames, nullptr, 0.0f);
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
}

// What each run of a fresh effect times: the first processing call after its resume, or the
// engine stop after that call (the host's suspend, on its own thread), which takes every wire of
// the graph down.
enum class timed { first_block, engine_stop };

// Times one part of each run of a fresh effect that make() gives.
template <class Make>
void runs(benchmark::State& state, timed part, Make&& make) {
  std::vector<float> left(kFrames), right(kFrames), in(kFrames);
  float* outputs[] = {left.data(), right.data()};
  float* inputs[] = {in.data(), in.data()};
  for (auto _ : state) {
    state.PauseTiming();
    AEffect* effect = make();
    if (effect == nullptr) {
      state.ResumeTiming();
      if (!state.error_occurred()) state.SkipWithError("no effect");
      break;
    }
    resume(effect);
    if (part == timed::first_block) state.ResumeTiming();
    effect->processReplacing(effect, inputs, outputs, kFrames);
    benchmark::DoNotOptimize(left[kFrames - 1]);
    if (part == timed::first_block) state.PauseTiming();
    else state.ResumeTiming();
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    if (part == timed::engine_stop) state.PauseTiming();
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    state.ResumeTiming();
  }
}

void oscillator_counts(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
}

void runs_of_oscillators(benchmark::State& state, timed part, bool wired) {
  const int oscillators = static_cast<int>(state.range(0));
  write_patch(oscillators, wired);
  runs(state, part, [] { return create_effect(bench_host::quiet_host); });
  state.counters["per_oscillator"] = benchmark::Counter(static_cast<double>(state.iterations()) * oscillators,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FirstBlockOfManyWiresIntoOneInput(benchmark::State& state) {
  runs_of_oscillators(state, timed::first_block, true);
}
BENCHMARK(BM_FirstBlockOfManyWiresIntoOneInput)->Apply(oscillator_counts);

void BM_FirstBlockOfUnwiredOscillators(benchmark::State& state) {
  runs_of_oscillators(state, timed::first_block, false);
}
BENCHMARK(BM_FirstBlockOfUnwiredOscillators)->Apply(oscillator_counts);

void BM_EngineStopOfManyWiresIntoOneInput(benchmark::State& state) {
  runs_of_oscillators(state, timed::engine_stop, true);
}
BENCHMARK(BM_EngineStopOfManyWiresIntoOneInput)->Apply(oscillator_counts);

void BM_EngineStopOfUnwiredOscillators(benchmark::State& state) {
  runs_of_oscillators(state, timed::engine_stop, false);
}
BENCHMARK(BM_EngineStopOfUnwiredOscillators)->Apply(oscillator_counts);

void BM_FirstBlockOfComparedLibrary(benchmark::State& state) {
  runs(state, timed::first_block, [&state] { return bench_host::compared_effect(state); });
}
BENCHMARK(BM_FirstBlockOfComparedLibrary)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) { return bench_host::run(argc, argv); }
