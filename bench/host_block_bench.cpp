// Cost of one host block through the whole plug-in: a pass-through patch (two audio inputs into
// two outputs) loaded as a host loads it, resumed, and called with processReplacing, in
// nanoseconds per block and per sample for several host block sizes.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/os/module_path.h"
#include "tests/support/patch_writer.h"
#include "vst/rv_vst.h"

namespace {

intptr_t quiet_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

// The patch goes where the plug-in code of this program looks for it: beside the program.
AEffect* load_pass_through() {
  fixture::PatchWriter patch;
  CUG* left = patch.add("Float Adder");
  CUG* right = patch.add("Float Adder");
  patch.expose(left, "In");
  patch.expose(right, "In");
  patch.expose(left, "Out");
  patch.expose(right, "Out");
  patch.write_data_file_for(os::own_library_path());
  return create_effect(quiet_host);
}

void BM_PassThroughHostBlock(benchmark::State& state) {
  const int32_t frames = static_cast<int32_t>(state.range(0));
  AEffect* effect = load_pass_through();
  if (effect == nullptr) {
    state.SkipWithError("the patch did not load");
    return;
  }
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
  std::vector<std::vector<float>> in(2, std::vector<float>(frames, 0.25f)), out(2, std::vector<float>(frames));
  float* inputs[] = {in[0].data(), in[1].data()};
  float* outputs[] = {out[0].data(), out[1].data()};
  for (auto _ : state) {
    effect->processReplacing(effect, inputs, outputs, frames);
    benchmark::DoNotOptimize(out[0][frames - 1]);
  }
  state.counters["ns_per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * frames,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}
BENCHMARK(BM_PassThroughHostBlock)->Arg(32)->Arg(96)->Arg(256)->Arg(1024)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
