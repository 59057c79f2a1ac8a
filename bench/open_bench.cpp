// The time a host waits for an instance of the demo synth to open: creating the effect, effOpen
// and the resume that starts its engine. The first instance in the process builds every shared
// table; run the program once per figure, since only its first iteration is a first instance.
// The CPU column is the figure to read on a busy machine.
//
// The Loaded forms load the built plug-in (the demo synth beside a copy of it) or another VST 2
// library named on the command line as a host does, through the loader and the library's entry,
// so that both are measured the same way in one run:
//   open_bench --benchmark_filter=Loaded [--compare=/usr/lib/vst/other.so]
// BM_LoadedFirstInstance counts the load too and is a first instance only as the first
// benchmark of its process: run it once per library with a filter naming that library.
//
// A patch hosting amsynth is measured beside amsynth opened alone through the same loader, in the
// same run (BM_OpenPatchHostingAmsynth, BM_OpenAmsynthAlone).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_host.h"
#include "core/plug.h"
#include "hosting/vst_plugin_doc.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/module_path.h"
#include "tests/support/patch_writer.h"
#include "vst/library_patch.h"
#include "vst/rv_vst.h"

namespace {

using bench_host::quiet_host;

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

std::filesystem::path installed_folder;

// The built plug-in in a folder of its own, with the demo synth as its patch.
const std::string& installed_plugin() {
  static const std::string path = [] {
    installed_folder = std::filesystem::temp_directory_path() / ("rv_open_bench." + std::to_string(getpid()));
    const std::filesystem::path& folder = installed_folder;
    std::filesystem::create_directories(folder);
    const std::filesystem::path plugin = folder / "ravelcord.so";
    std::filesystem::copy_file(RV_PLUGIN_PATH, plugin, std::filesystem::copy_options::overwrite_existing);
    fixture::PatchWriter patch;
    fixture::build_demo_synth(patch);
    patch.write_data_file_for(plugin.string());
    // As a host finds a library installed before it runs: bytes read within the seconds after
    // their file changed are read again by every instance.
    std::this_thread::sleep_for(std::chrono::nanoseconds(library_patch::kSettleNs) +
                                std::chrono::milliseconds(100));
    return plugin.string();
  }();
  return path;
}

void remove_installed_plugin() {
  std::error_code ignored;
  if (!installed_folder.empty()) std::filesystem::remove_all(installed_folder, ignored);
}

// Bytes of heap in use and resident bytes of the process.
struct memory_use {
  double heap, resident;
  static memory_use now() {
    const struct mallinfo2 info = mallinfo2();
    long pages = 0, resident_pages = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident_pages;
    return {static_cast<double>(info.uordblks + info.hblkhd),
            static_cast<double>(resident_pages) * static_cast<double>(sysconf(_SC_PAGESIZE))};
  }
};

// An instance opened from the entry as a host opens it; null when the entry made none. Kept out
// of line, so that an instruction count can be limited to it
// (valgrind --tool=callgrind --toggle-collect='*open_instance*').
__attribute__((noinline)) AEffect* open_instance(VstPluginMainProc entry) {
  AEffect* effect = entry(quiet_host);
  if (effect != nullptr) start(effect);
  return effect;
}

// The library loaded and its first instance opened (--toggle-collect='*load_and_open*').
__attribute__((noinline)) AEffect* load_and_open(const std::string& path, std::string& why) {
  VstPluginMainProc entry = bench_host::load_entry(path, why);
  if (entry == nullptr) return nullptr;
  AEffect* effect = open_instance(entry);
  if (effect == nullptr) why = "the entry made no effect";
  return effect;
}

// Loading the library, its entry, effOpen and the resume: the first instance a host opens.
void BM_LoadedFirstInstance(benchmark::State& state, bool own) {
  const std::string path = own ? installed_plugin() : bench_host::compared_library;
  AEffect* effect = nullptr;
  for (auto _ : state) {
    std::string why;
    effect = load_and_open(path, why);
    if (effect == nullptr) {
      state.SkipWithError(why.c_str());
      break;
    }
  }
  if (effect != nullptr) stop(effect);
}

// Each iteration opens one more instance and keeps it, as a host's project keeps every plug-in it
// holds, beside a first one that built whatever instances share: the time and the memory (heap
// in use, resident pages) of a further instance.
void BM_LoadedKeptInstances(benchmark::State& state, bool own) {
  const std::string path = own ? installed_plugin() : bench_host::compared_library;
  std::string why;
  VstPluginMainProc entry = bench_host::load_entry(path, why);
  if (entry == nullptr) {
    state.SkipWithError(why.c_str());
    return;
  }
  std::vector<AEffect*> kept;
  kept.reserve(static_cast<size_t>(state.max_iterations) + 1);
  kept.push_back(open_instance(entry));
  if (kept.back() == nullptr) {
    state.SkipWithError("the entry made no effect");
    return;
  }
  const memory_use before = memory_use::now();
  for (auto _ : state) {
    kept.push_back(open_instance(entry));
    if (kept.back() == nullptr) {
      state.SkipWithError("the entry made no effect");
      kept.pop_back();
      break;
    }
  }
  const memory_use after = memory_use::now();
  const double further = static_cast<double>(kept.size() - 1);
  if (further > 0) {
    state.counters["heap_bytes_each"] = (after.heap - before.heap) / further;
    state.counters["resident_bytes_each"] = (after.resident - before.resident) / further;
  }
  for (AEffect* effect : kept) stop(effect);
  // The next repetition opens its instances on fresh pages, as a host's project does, rather than
  // on the pages these instances left to the heap.
  malloc_trim(0);
}
// A loaded form for the built plug-in and for the compared library, over the process's CPU time.
void register_loaded(const std::string& name, void (*run)(benchmark::State&, bool), int iterations) {
  for (const bool own : {true, false})
    benchmark::RegisterBenchmark((name + (own ? "/ravelcord" : "/compared")).c_str(), run, own)
        ->Iterations(iterations)
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  register_loaded("BM_LoadedFirstInstance", BM_LoadedFirstInstance, 1);
  register_loaded("BM_LoadedKeptInstances", BM_LoadedKeptInstances, 32);
  const int status = bench_host::run(argc, argv);
  remove_installed_plugin();
  return status;
}
