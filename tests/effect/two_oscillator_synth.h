// A heavier instrument than the demo synth, for speed figures and for the checks that run it:
// per voice a saw and a pulse oscillator, a key-synced LFO that moves the pulse width and the
// filter cutoff, the state-variable filter, one ADSR on the cutoff and one on a VCA. Without the
// LFO on the cutoff, the cutoff holds still once its ADSR reaches the sustain.
#pragma once

#include <stdexcept>
#include <string>

#include "core/container.h"
#include "core/plug.h"
#include "tests/support/patch_writer.h"

namespace fixture {

inline void build_two_oscillator_synth(PatchWriter& patch, int voices, bool lfo_on_cutoff = true) {
  patch.header.plugin_id = "RvTo";
  patch.header.product = "Ravelcord Two Oscillators";
  patch.header.option_word = 1;  // an instrument
  auto* container = static_cast<CContainer*>(patch.add("Container"));
  container->SetTitle("Voices");
  plug_or_throw(container, "Polyphony")->SetValueText(std::to_string(voices));
  CUG* notes = patch.add("Midi to CV", container);
  CUG* saw = patch.add("Oscillator", container);
  CUG* pulse = patch.add("Oscillator", container);
  CUG* lfo = patch.add("Oscillator", container);
  CUG* filter = patch.add("SV Filter", container);
  CUG* cutoff_envelope = patch.add("ADSR", container);
  CUG* envelope = patch.add("ADSR", container);
  CUG* amplifier = patch.add("VCA", container);
  plug_or_throw(pulse, "Waveform")->SetValueText("4");
  plug_or_throw(lfo, "Waveform")->SetValueText("3");  // a triangle at 3.4 Hz
  plug_or_throw(lfo, "Pitch")->SetValueText("-2");
  plug_or_throw(filter, "Resonance")->SetValueText("6");
  plug_or_throw(cutoff_envelope, "Sustain")->SetValueText("5");
  plug_or_throw(cutoff_envelope, "Overall Level")->SetValueText("6");
  plug_or_throw(envelope, "Release")->SetValueText("4");
  plug_or_throw(envelope, "Overall Level")->SetValueText("6");
  patch.wire(notes, "Pitch", saw, "Pitch");
  patch.wire(notes, "Pitch", pulse, "Pitch");
  patch.wire(notes, "Gate", lfo, "Sync");
  patch.wire(notes, "Gate", cutoff_envelope, "Gate");
  patch.wire(notes, "Gate", envelope, "Gate");
  patch.wire(lfo, "Audio Out", pulse, "Pulse Width");
  patch.wire(saw, "Audio Out", filter, "Signal");
  patch.wire(pulse, "Audio Out", filter, "Signal");
  if (lfo_on_cutoff) patch.wire(lfo, "Audio Out", filter, "Pitch");
  patch.wire(cutoff_envelope, "Signal Out", filter, "Pitch");
  patch.wire(filter, "Low Pass", amplifier, "Signal");
  patch.wire(envelope, "Signal Out", amplifier, "Volume");
  CPlug2* midi_in = patch.expose(notes, "MIDI In");
  CPlug2* audio_out = patch.expose(amplifier, "Output");
  CUG* io = patch.main().GetIOModule();
  if (!midi_in->Connect(io->LastBoundaryPlug())) throw std::runtime_error("exposing the voices' MIDI was refused");
  for (const char* name : {"Left", "Right"}) {
    CPlug2* spare = io->LastBoundaryPlug();
    if (!audio_out->Connect(spare)) throw std::runtime_error("exposing the voices' output was refused");
    spare->GetPartnerPlug()->SetName(name);
  }
}

}  // namespace fixture
