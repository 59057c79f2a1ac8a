// What a host waits for when it hands effEditOpen a parent that is no window, on the display named
// by $DISPLAY (skipped without one): the first call asks the server (counter first_call_ms), the
// calls after it (the timed loop) are answered from what the first one learnt.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "platform/os/module_path.h"
#include "tests/support/patch_writer.h"
#include "vst/rv_vst.h"

namespace {

intptr_t quiet_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

void BM_EditOpenWithAParentThatIsNoWindow(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no DISPLAY");
    return;
  }
  fixture::PatchWriter patch;
  patch.write_data_file_for(os::own_library_path());
  AEffect* effect = create_effect(quiet_host);
  if (effect == nullptr) {
    state.SkipWithError("the patch did not load");
    return;
  }
  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  void* parent = reinterpret_cast<void*>(uintptr_t{4242});
  const auto start = std::chrono::steady_clock::now();
  const intptr_t first = effect->dispatcher(effect, effEditOpen, 0, 0, parent, 0.0f);
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  if (first != 0) state.SkipWithError("the parent was taken for a window");
  for (auto _ : state) benchmark::DoNotOptimize(effect->dispatcher(effect, effEditOpen, 0, 0, parent, 0.0f));
  state.counters["first_call_ms"] = took.count();
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}
BENCHMARK(BM_EditOpenWithAParentThatIsNoWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
