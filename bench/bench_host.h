// Playing a patch as a host plays the plug-in (44.1 kHz, stereo, one thread), for the benchmarks
// of whole patches: one note per voice, held while the state runs, reported as the real-time
// factor (seconds of audio per second of CPU) and the cost per voice.
#pragma once

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

#include "vst/rv_vst.h"

namespace bench_host {

constexpr double kRate = 44100.0;

inline intptr_t quiet_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

// Another VST 2 library that a figure is compared with, measured the same way in the same run;
// --compare=PATH on the command line names another.
inline std::string compared_library = "/usr/lib/vst/amsynth_vst.so";

// The library's entry, as a host loads it; the library stays loaded, as a host keeps its
// plug-ins. Null, with the loader's reason in why, when it does not load.
inline VstPluginMainProc load_entry(const std::string& path, std::string& why) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    why = dlerror();
    return nullptr;
  }
  auto entry = reinterpret_cast<VstPluginMainProc>(dlsym(handle, "VSTPluginMain"));
  if (entry == nullptr) why = path + " has no VSTPluginMain";
  return entry;
}

// The compared library's first effect; null (the benchmark skipped) when there is none.
inline AEffect* compared_effect(benchmark::State& state) {
  std::string why;
  VstPluginMainProc entry = load_entry(compared_library, why);
  AEffect* effect = entry ? entry(quiet_host) : nullptr;
  if (effect == nullptr) state.SkipWithError((compared_library + ": " + (entry ? "no effect" : why)).c_str());
  return effect;
}

// Runs the program (its standard output discarded) to its end: its CPU seconds, user and system,
// or a negative value when it failed to start or did not exit with 0.
inline double child_cpu_seconds(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1.0;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Each iteration runs a whole program that writes audio_seconds of audio to the WAV file out
// (the last argument that names a file): its CPU time is the iteration's, and
// cpu_per_audio_second the figure. A program that fails, or leaves no file of that length
// (16-bit stereo at 44.1 kHz at the least), ends the benchmark with an error.
inline void whole_process(benchmark::State& state, double audio_seconds, const std::vector<std::string>& args,
                          const std::string& out) {
  for (auto _ : state) {
    std::error_code ignored;
    std::filesystem::remove(out, ignored);
    const double cpu = child_cpu_seconds(args);
    if (cpu < 0.0 || !std::filesystem::exists(out) ||
        static_cast<double>(std::filesystem::file_size(out)) < audio_seconds * kRate * 4) {
      state.SkipWithError((args[0] + " failed or wrote too little").c_str());
      break;
    }
    state.SetIterationTime(cpu);
  }
  state.counters["cpu_per_audio_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * audio_seconds,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The benchmark program's main: takes --compare=PATH, then runs what the framework's flags ask.
inline int run(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--compare=", 10) == 0) compared_library = argv[i] + 10;
    else rest.push_back(argv[i]);
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Resumes the effect, starts one note per voice, lets the voices settle and renders host blocks
// of frames while the state runs.
inline void play(benchmark::State& state, AEffect* effect, int voices, int frames, int first_key = 36,
                 int key_step = 3) {
  if (effect == nullptr) {
    if (!state.error_occurred()) state.SkipWithError("the patch did not load");
    return;
  }
  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
  effect->dispatcher(effect, effSetBlockSize, 0, frames, nullptr, 0.0f);
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
  std::vector<VstMidiEvent> notes(voices);
  std::vector<unsigned char> storage(sizeof(VstEvents) + voices * sizeof(VstEvent*));
  auto* list = reinterpret_cast<VstEvents*>(storage.data());
  list->numEvents = voices;
  for (int i = 0; i < voices; ++i) {
    notes[i] = VstMidiEvent{};
    notes[i].type = kVstMidiType;
    notes[i].byteSize = sizeof(VstMidiEvent);
    notes[i].midiData[0] = static_cast<char>(0x90);
    notes[i].midiData[1] = static_cast<char>(first_key + key_step * i);
    notes[i].midiData[2] = 100;
    vst_event_slots(list)[i] = reinterpret_cast<VstEvent*>(&notes[i]);
  }
  std::vector<float> left(frames), right(frames);
  float* outputs[] = {left.data(), right.data()};
  effect->dispatcher(effect, effProcessEvents, 0, 0, list, 0.0f);
  for (int i = 0; i < 10240 / frames; ++i)
    effect->processReplacing(effect, nullptr, outputs, frames);  // voices settle
  for (auto _ : state) {
    effect->processReplacing(effect, nullptr, outputs, frames);
    benchmark::DoNotOptimize(left[frames - 1]);
  }
  const double seconds = static_cast<double>(state.iterations()) * frames / kRate;
  state.counters["realtime_factor"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
  state.counters["voice_seconds_per_audio_second"] =
      benchmark::Counter(seconds * voices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

}  // namespace bench_host
