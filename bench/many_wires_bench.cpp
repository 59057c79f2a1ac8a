// The first block of a patch whose N oscillators all feed one input (a VCA's "Signal", through
// the summer the engine puts in front of it): every oscillator's first state change reaches that
// summer within the block, on the host's audio thread. The figure per wire stays flat while the
// block grows linearly with N. Beside it, the first block of N oscillators that feed nothing, the
// part of the cost that is the oscillators' own, and the compared library's first block after its
// resume, in the same run. Creating, opening and resuming are outside the timing.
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

void close_effect(AEffect* effect) {
  effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

// Times the first processing call after each resume of a fresh effect that make() gives.
template <class Make>
void first_blocks(benchmark::State& state, Make&& make) {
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
    state.ResumeTiming();
    effect->processReplacing(effect, inputs, outputs, kFrames);
    benchmark::DoNotOptimize(left[kFrames - 1]);
    state.PauseTiming();
    close_effect(effect);
    state.ResumeTiming();
  }
}

void oscillator_counts(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
}

void first_blocks_of_oscillators(benchmark::State& state, bool wired) {
  const int oscillators = static_cast<int>(state.range(0));
  write_patch(oscillators, wired);
  first_blocks(state, [] { return create_effect(bench_host::quiet_host); });
  state.counters["per_oscillator"] = benchmark::Counter(static_cast<double>(state.iterations()) * oscillators,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FirstBlockOfManyWiresIntoOneInput(benchmark::State& state) { first_blocks_of_oscillators(state, true); }
BENCHMARK(BM_FirstBlockOfManyWiresIntoOneInput)->Apply(oscillator_counts);

void BM_FirstBlockOfUnwiredOscillators(benchmark::State& state) { first_blocks_of_oscillators(state, false); }
BENCHMARK(BM_FirstBlockOfUnwiredOscillators)->Apply(oscillator_counts);

void BM_FirstBlockOfComparedLibrary(benchmark::State& state) {
  first_blocks(state, [&state] { return bench_host::compared_effect(state); });
}
BENCHMARK(BM_FirstBlockOfComparedLibrary)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) { return bench_host::run(argc, argv); }
