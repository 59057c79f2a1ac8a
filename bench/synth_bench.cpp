// Synths with their voices sounding, driven as a host drives the plug-in (44.1 kHz, stereo, one
// thread): the real-time factor (seconds of audio per second of CPU) and the cost per voice. The
// demo synth plays 512-frame blocks; the two-oscillator synth (two oscillators, an LFO, the
// state-variable filter, two ADSRs and a VCA per voice) plays 256-frame blocks.
#include <benchmark/benchmark.h>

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

AEffect* load_two_oscillator_synth(int voices) {
  fixture::PatchWriter patch;
  fixture::build_two_oscillator_synth(patch, voices);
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
  play(state, load_two_oscillator_synth(voices), voices, 256);
}
BENCHMARK(BM_TwoOscillatorSynth)->Arg(16)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
