// Synths with their voices sounding, driven as a host drives the plug-in (44.1 kHz, stereo, one
// thread): the real-time factor (seconds of audio per second of CPU) and the cost per voice. The
// demo synth plays 512-frame blocks; the two-oscillator synth (two oscillators, an LFO, the
// state-variable filter, two ADSRs and a VCA per voice) plays 256-frame blocks, with the LFO
// streaming the filter's cutoff or with the cutoff static once its ADSR holds the sustain. The
// compared synth (amsynth's library unless --compare=PATH names another) plays the same held
// chord in the same blocks. BM_WholeProcess runs the test host as a whole program on either
// library, playing the 16-note chord for 20 seconds into a WAV file, and reads its CPU time per
// second of audio from the operating system.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "core/plug.h"
#include "platform/os/module_path.h"
#include "tests/effect/two_oscillator_synth.h"
#include "tests/support/patch_writer.h"
#include "vst/rv_vst.h"

namespace {

using bench_host::play;
using bench_host::quiet_host;

AEffect* load_demo_synth(int voices) {
  fixture::PatchWriter patch;
  fixture::build_demo_synth(patch);
  for (const auto& child : patch.main().GetChildren())
    if (auto* c = dynamic_cast<CContainer*>(child.get()))
      if (CPlug2* polyphony = c->FindPlug("Polyphony")) polyphony->SetValueText(std::to_string(voices));
  patch.write_data_file_for(os::own_library_path());
  return create_effect(quiet_host);
}

AEffect* load_two_oscillator_synth(int voices, bool lfo_on_cutoff) {
  fixture::PatchWriter patch;
  fixture::build_two_oscillator_synth(patch, voices, lfo_on_cutoff);
  patch.write_data_file_for(os::own_library_path());
  return create_effect(quiet_host);
}

void BM_SynthVoices(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  play(state, load_demo_synth(voices), voices, 512);
}
BENCHMARK(BM_SynthVoices)->Arg(1)->Arg(6)->Arg(16)->MeasureProcessCPUTime()->UseRealTime();

void BM_TwoOscillatorSynth(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  play(state, load_two_oscillator_synth(voices, true), voices, 256);
}
BENCHMARK(BM_TwoOscillatorSynth)->Arg(16)->MeasureProcessCPUTime()->UseRealTime();

void BM_TwoOscillatorSynthStaticCutoff(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  play(state, load_two_oscillator_synth(voices, false), voices, 256);
}
BENCHMARK(BM_TwoOscillatorSynthStaticCutoff)->Arg(16)->MeasureProcessCPUTime()->UseRealTime();

void BM_ComparedSynth(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  play(state, bench_host::compared_effect(state), voices, 256);
}
BENCHMARK(BM_ComparedSynth)->Arg(16)->MeasureProcessCPUTime()->UseRealTime();

constexpr double kWholeSeconds = 20.0;

// The host's arguments for the held chord of play (keys 36, 39, ... at velocity 100 on the first
// sample) into the file out.
std::vector<std::string> whole_chord(const std::string& plugin, const std::string& out) {
  std::vector<std::string> args = {
      RV_VSTHOST_PATH, "--plugin", plugin,
      "--wav",         out,        "--block",
      "256",           "--length", std::to_string(static_cast<int>(kWholeSeconds * bench_host::kRate))};
  for (int i = 0; i < 16; ++i) {
    char note[16];
    std::snprintf(note, sizeof note, "0:90%02X64", 36 + 3 * i);
    args.insert(args.end(), {"--midi", note});
  }
  return args;
}

void BM_WholeProcess(benchmark::State& state, bool own) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("rv_synth_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::string plugin = bench_host::compared_library;
  if (own) {
    plugin = (folder / "synth.so").string();
    std::filesystem::copy_file(RV_PLUGIN_PATH, plugin, std::filesystem::copy_options::overwrite_existing);
    fixture::PatchWriter patch;
    fixture::build_two_oscillator_synth(patch, 16, false);
    patch.write_data_file_for(plugin);
  }
  const std::string out = (folder / "out.wav").string();
  bench_host::whole_process(state, kWholeSeconds, whole_chord(plugin, out), out);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK_CAPTURE(BM_WholeProcess, two_oscillator_static_cutoff, true)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeProcess, compared, false)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_host::run(argc, argv); }
