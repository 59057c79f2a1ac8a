// Cost per sample of the Delay in its routines, in 96-sample blocks, with a streaming signal (its
// source's cost included) and a one-second line.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "modules/sound/delay.h"
#include "tests/sound/oscillator_rig.h"

namespace {

// range(0): bit 0 interpolation, bit 1 streaming modulation, bit 2 streaming feedback.
void BM_Delay(benchmark::State& state) {
  set_engine_sample_rate(44100.0f);
  TestMaster master{1024};
  auto delay = make_module<ug_delay>(master, 10);
  delay->max_delay_time = 1.0f;
  delay->interpolate = (state.range(0) & 1) != 0;
  auto signal = make_module<SignalSource>(master, 100);
  signal->wave = [](uint32_t t) { return std::sin(0.01f * static_cast<float>(t)); };
  // Marks the plug as streaming; a source whose plug is left without this counts as static below.
  signal->get_plug(0)->state = ST_RUN;
  auto modulation = make_module<SignalSource>(master, 100);
  modulation->level = 0.1f;
  if (state.range(0) & 2) {
    modulation->wave = [](uint32_t t) { return 0.2f * std::sin(0.0001f * static_cast<float>(t)); };
    modulation->get_plug(0)->state = ST_RUN;
  }
  auto feedback = make_module<SignalSource>(master, 100);
  feedback->level = 0.5f;
  // Bit 2 changes only the plug's state: the feedback source gets no wave of its own in either
  // case, just its level of 0.5.
  if (state.range(0) & 4) feedback->get_plug(0)->state = ST_RUN;
  delay->connect(signal->get_plug(0), delay->get_plug(ug_delay::PN_SIGNAL_IN));
  delay->connect(modulation->get_plug(0), delay->get_plug(ug_delay::PN_MODULATION));
  delay->connect(feedback->get_plug(0), delay->get_plug(ug_delay::PN_FEEDBACK));
  signal->open();
  modulation->open();
  feedback->open();
  delay->open();
  // Four untimed blocks, 384 samples, come before the removals below because a static source must
  // have run to write its value.
  master.Process(4 * kEngineBlockSize);
  // Static sources have written their blocks and leave the run list.
  if (!(state.range(0) & 2)) master.RemoveModule(modulation.get());
  // With routine 0 only the signal source and the delay are left to be timed; with routine 7 all
  // three sources stay, so their cost is in that figure too.
  if (!(state.range(0) & 4)) master.RemoveModule(feedback.get());

  for (auto _ : state) master.Process(kEngineBlockSize);
  // Indexed by the same bits: routine 5 is 1 + 4, interpolation and streaming feedback without
  // modulation.
  static const char* const names[] = {"fixed",
                                      "fixed, interpolated",
                                      "modulated",
                                      "modulated, interpolated",
                                      "fixed, streaming feedback",
                                      "fixed, interpolated, streaming feedback",
                                      "modulated, streaming feedback",
                                      "modulated, interpolated, streaming feedback"};
  state.SetLabel(names[state.range(0)]);
  // Inverted rate, so seconds per sample: 1000 iterations in 1 ms are 96000 samples, about 10.4 ns
  // each.
  state.counters["per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * kEngineBlockSize,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// Both ends are included, giving the eight combinations of three bits; a higher value would index
// past the names.
BENCHMARK(BM_Delay)->DenseRange(0, 7)->ArgName("routine");
BENCHMARK_MAIN();
