// The demo synth with 16 voices sounding, driven as a host drives the plug-in (44.1 kHz, stereo,
// 512-frame blocks, one thread): the real-time factor (seconds of audio per second of CPU) and
// the cost per voice.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/plug.h"
#include "platform/os/module_path.h"
#include "tests/support/patch_writer.h"
#include "vst/rv_vst.h"

namespace {

constexpr int kFrames = 512;
constexpr double kRate = 44100.0;

intptr_t quiet_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

AEffect* load_synth(int voices) {
  fixture::PatchWriter patch;
  fixture::build_demo_synth(patch);
  for (const auto& child : patch.main().GetChildren())
    if (auto* c = dynamic_cast<CContainer*>(child.get()))
      if (CPlug2* polyphony = c->FindPlug("Polyphony")) polyphony->SetValueText(std::to_string(voices));
  patch.write_data_file_for(os::own_library_path());
  return create_effect(quiet_host);
}

void BM_SynthVoices(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  AEffect* effect = load_synth(voices);
  if (effect == nullptr) {
    state.SkipWithError("the patch did not load");
    return;
  }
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
  std::vector<float> left(kFrames), right(kFrames);
  float* outputs[] = {left.data(), right.data()};
  effect->dispatcher(effect, effProcessEvents, 0, 0, list, 0.0f);
  for (int i = 0; i < 20; ++i) effect->processReplacing(effect, nullptr, outputs, kFrames);  // voices settle
  for (auto _ : state) {
    effect->processReplacing(effect, nullptr, outputs, kFrames);
    benchmark::DoNotOptimize(left[kFrames - 1]);
  }
  // Seconds of audio per second of CPU, and the CPU time of one voice per second of audio.
  state.counters["realtime_factor"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / kRate, benchmark::Counter::kIsRate);
  state.counters["voice_seconds_per_audio_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kFrames / kRate * voices,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}
BENCHMARK(BM_SynthVoices)->Arg(1)->Arg(6)->Arg(16)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
