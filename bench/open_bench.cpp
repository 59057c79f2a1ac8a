// The time a host waits for an instance of the demo synth to open: creating the effect, effOpen
// and the resume that starts its engine. The first instance in the process builds every shared
// table; run the program once per figure, since only its first iteration is a first instance.
// The CPU column is the figure to read on a busy machine. A patch hosting amsynth is measured
// beside amsynth opened alone through the same loader, in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/plug.h"
#include "hosting/vst_plugin_doc.h"
#include "platform/os/dynamic_library.h"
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

const char* const kAmsynth = "/usr/lib/vst/amsynth_vst.so";

// amsynth with its outputs to the host's, stored as a patch writer stores it.
bool write_amsynth_patch() {
  fixture::PatchWriter patch;
  patch.header.option_word = 1;
  Ctl_VST_Plugin* hosted = fixture::add_hosted_plugin(patch, "amsynth_vst.dll", 0, 2);
  for (CPlug2* plug : fixture::hosted_audio_plugs(hosted, DR_OUT))
    plug->Connect(patch.main().GetIOModule()->LastBoundaryPlug());
  patch.write_data_file_for(os::own_library_path());
  return true;
}

// The whole process's CPU: the engine and the hosted plug-in may work on threads of their own.
void BM_OpenPatchHostingAmsynth(benchmark::State& state) {
  if (!std::filesystem::exists(kAmsynth)) return state.SkipWithError("amsynth is not installed");
  write_amsynth_patch();
  for (auto _ : state) open_and_close(state);
}
BENCHMARK(BM_OpenPatchHostingAmsynth)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The same library, entry, open and resume as the hosted module makes, with no patch around it.
void BM_OpenAmsynthAlone(benchmark::State& state) {
  if (!std::filesystem::exists(kAmsynth)) return state.SkipWithError("amsynth is not installed");
  for (auto _ : state) {
    os::dynamic_library library;
    if (!library.open(kAmsynth)) return state.SkipWithError(library.error().c_str());
    auto entry = reinterpret_cast<VstPluginMainProc>(library.symbol("VSTPluginMain"));
    AEffect* effect = entry ? entry(quiet_host) : nullptr;
    if (effect == nullptr) return state.SkipWithError("amsynth did not open");
    start(effect);
    state.PauseTiming();
    stop(effect);
    library.close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenAmsynthAlone)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
