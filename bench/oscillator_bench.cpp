// Cost of the Oscillator per sample for each wave, with a static and with a streaming Pitch, in
// 96-sample blocks. Only the oscillator (and, for a streaming Pitch, the source that fills the
// pitch block) stays on the run list: the static sources have written their blocks and left it.
#include <benchmark/benchmark.h>

#include "tests/sound/oscillator_rig.h"

namespace {

void BM_Oscillator(benchmark::State& state) {
  using O = ug_oscillator2;
  const auto waveform = static_cast<int16_t>(state.range(0));
  const bool pitch_streams = state.range(1) != 0;
  OscillatorRig rig;
  rig.set(O::PN_WAVEFORM, waveform);
  if (pitch_streams) rig.stream(O::PN_PITCH, nullptr);
  rig.render(4 * kEngineBlockSize);  // past the fades of open
  for (int32_t p : {O::PN_PITCH, O::PN_PULSE_WIDTH, O::PN_WAVEFORM, O::PN_SYNC, O::PN_PHASE_MOD, O::PN_FREQ_SCALE,
                    O::PN_PM_DEPTH, O::PN_SMOOTH_PEAKS})
    if (p != O::PN_PITCH || !pitch_streams) rig.master.RemoveModule(&rig.source(p));

  for (auto _ : state) rig.master.Process(kEngineBlockSize);

  static const char* const names[] = {"sine", "saw", "ramp", "triangle", "pulse", "white", "pink"};
  state.SetLabel(std::string(names[waveform]) + (pitch_streams ? " streaming pitch" : " static pitch"));
  // Printed in seconds with an SI prefix: "3.1n" is 3.1 ns per sample.
  state.counters["per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * kEngineBlockSize,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_Oscillator)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}})->ArgNames({"wave", "streaming"});
BENCHMARK_MAIN();
