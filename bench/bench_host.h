// Playing a patch as a host plays the plug-in (44.1 kHz, stereo, one thread), for the benchmarks
// of whole patches: one note per voice, held while the state runs, reported as the real-time
// factor (seconds of audio per second of CPU) and the cost per voice.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#include "vst/rv_vst.h"

namespace bench_host {

constexpr double kRate = 44100.0;

inline intptr_t quiet_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

// Resumes the effect, starts one note per voice, lets the voices settle and renders host blocks
// of frames while the state runs.
inline void play(benchmark::State& state, AEffect* effect, int voices, int frames, int first_key = 36,
                 int key_step = 3) {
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
