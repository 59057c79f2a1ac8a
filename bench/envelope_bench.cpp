// Cost per sample of the ADSR in its ramp routines and of the VCA on each curve, in 96-sample
// blocks. Static sources have written their blocks and left the run list; a streaming input keeps
// its source running (its cost is included).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "modules/sound/adsr.h"
#include "modules/sound/vca.h"
#include "tests/sound/oscillator_rig.h"

namespace {

// A source on each of the first inputs of m (levels in signal units), those named in streaming
// set streaming; then m is opened and run until the static sources can leave the run list.
template <class M>
std::vector<std::unique_ptr<SignalSource>> drive(TestMaster& master, M& m, const std::vector<float>& levels,
                                                 const std::vector<int32_t>& streaming) {
  std::vector<std::unique_ptr<SignalSource>> sources;
  for (size_t p = 0; p < levels.size(); ++p) {
    sources.push_back(make_module<SignalSource>(master, 100));
    sources.back()->level = levels[p];
    m.connect(sources.back()->get_plug(0), m.get_plug(static_cast<int32_t>(p)));
  }
  for (int32_t p : streaming) sources[p]->get_plug(0)->state = ST_RUN;
  for (auto& s : sources) s->open();
  m.open();
  master.Process(4 * kEngineBlockSize);
  for (size_t p = 0; p < sources.size(); ++p)
    if (std::find(streaming.begin(), streaming.end(), static_cast<int32_t>(p)) == streaming.end())
      master.RemoveModule(sources[p].get());
  return sources;
}

void per_sample(benchmark::State& state) {
  state.counters["per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * kEngineBlockSize,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 0: the pre-scaled ramp; 1: a streaming rate (the rate law per sample); 2: a streaming Overall
// Level. A 30 V attack (some 10^7 s) keeps the envelope ramping however long the run.
void BM_AdsrAttack(benchmark::State& state) {
  set_engine_sample_rate(44100.0f);
  TestMaster master{1024};
  auto env = make_module<ug_adsr>(master, 10);
  std::vector<int32_t> streaming;
  if (state.range(0) == 1) streaming.push_back(ug_adsr::PN_ATTACK);
  if (state.range(0) == 2) streaming.push_back(ug_adsr::PN_OVERALL_LEVEL);
  auto sources = drive(master, *env, {0.1f, 3.0f, 0.5f, 0.7f, 0.4f, 1.0f}, streaming);
  for (auto _ : state) master.Process(kEngineBlockSize);
  static const char* const names[] = {"static ramp", "streaming rate", "streaming overall level"};
  state.SetLabel(names[state.range(0)]);
  per_sample(state);
}

// Signal and Volume both streaming, on each curve.
void BM_VcaStreamingVolume(benchmark::State& state) {
  set_engine_sample_rate(44100.0f);
  TestMaster master{1024};
  auto vca = make_module<ug_vca>(master, 10);
  vca->response_curve = static_cast<int16_t>(state.range(0));
  auto sources = drive(master, *vca, {0.5f, 0.8f}, {ug_vca::PN_SIGNAL, ug_vca::PN_VOLUME});
  for (auto _ : state) master.Process(kEngineBlockSize);
  static const char* const names[] = {"decibel", "exponential", "linear"};
  state.SetLabel(names[state.range(0)]);
  per_sample(state);
}

}  // namespace

BENCHMARK(BM_AdsrAttack)->DenseRange(0, 2)->ArgName("routine");
BENCHMARK(BM_VcaStreamingVolume)->DenseRange(0, 2)->ArgName("curve");
BENCHMARK_MAIN();
