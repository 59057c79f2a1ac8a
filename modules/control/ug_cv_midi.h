// "Trigger to MIDI": a note-on whenever "Gate" rises above 0 V, its note from "Pitch" (1 V per
// octave, 5 V is note 69) and its velocity from "Velocity", and the matching note-off when the
// gate falls back. Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/midi_queue.h"
#include "engine/ug_base.h"

class ug_cv_midi : public ug_module<ug_cv_midi> {
 public:
  enum : int32_t { PN_GATE = 0, PN_PITCH = 1, PN_VELOCITY = 2, PN_CHANNEL = 3, PN_MIDI_DATA = 4 };

  void list_interface(std::vector<InterfaceObject>& rows) override;
  void open() override;
  // Render: a streaming gate is scanned sample by sample, a static one read once.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render: the process routine while the gate streams.
  void scan_gate(int32_t start, int32_t count);

  // The note of a pitch voltage (tenths of 10 V) and the velocity of a velocity voltage.
  static int32_t note_of_pitch(float pitch);
  static int32_t velocity_of(float velocity);

 private:
  // Render: sends the gate's change at the clock, if it changed.
  void evaluate();

  float* gate_ = nullptr;
  midi_output out_;
  bool gate_high_ = false;
  int16_t channel_ = 0;
  int32_t last_note_ = 0;
};
