// Synths with their voices sounding, driven as a host drives the plug-in (44.1 kHz, stereo, one
// thread): the real-time factor (seconds of audio per second of CPU) and the cost per voice. The
// demo synth plays 512-frame blocks; the two-oscillator synth (two oscillators, an LFO, the
// state-variable filter, two ADSRs and a VCA per voice) plays 256-frame blocks.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/plug.h"
#include "platform/os/module_path.h"
#include "tests/effect/two_oscillator_synth.h"
#include "tests/support/patch_writer.h"
#include "vst/rv_vst.h"

namespace {

constexpr double kRate = 44100.0;

intptr_t quiet_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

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

// Resumes the effect, starts one note per voice, lets the voices settle and renders host blocks
// of frames while the state runs.
void play(benchmark::State& state, AEffect* effect, int voices, int frames) {
  if (effect == nullptr) {
    state.SkipWithError("the patch did not load");
    return;
  }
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
    notes[i].midiData[1] = static_cast<char>(36 + 3 * i);
    notes[i].midiData[2] = 100;
    list->events[i] = reinterpret_cast<VstEvent*>(&notes[i]);
  }
  std::vector<float> left(frames), right(frames);
  float* outputs[] = {left.data(), right.data()};
  effect->dispatcher(effect, effProcessEvents, 0, 0, list, 0.0f);
  for (int i = 0; i < 10240 / frames; ++i) effect->processReplacing(effect, nullptr, outputs, frames);  // voices settle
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
