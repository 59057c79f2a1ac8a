// "Midi to CV": the notes of one MIDI channel as control signals for the voice that the patch
// builds in the same container: gate, pitch (1 V per octave, 5 V = note 69), velocity and
// channel pressure, with pitch bend over a settable range, a mono mode with optional legato and
// portamento between legato notes. The master parses the MIDI; each voice's instance drives that
// voice's outputs. The container's voice that holds an instance owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/control/smart_output.h"
#include "modules/control/ug_notesource.h"

class USampBlock;

class ug_midi_to_cv : public ug_module<ug_midi_to_cv, ug_notesource> {
 public:
  enum : int32_t {  // plug numbers, after "MIDI In" and "Channel"
    PN_BEND_RANGE = 2,
    PN_GATE = 3,
    PN_PITCH = 4,
    PN_VELOCITY = 5,
    PN_AFTERTOUCH = 6,
    PN_MONO_MODE = 7,
    PN_RETRIGGER = 8,
    PN_PORTAMENTO_TIME = 9,
  };
  // The gate rises this many samples after a note-on.
  static constexpr int32_t kGateDelay = 3;

  ug_midi_to_cv();
  void list_interface(std::vector<InterfaceObject>& rows) override;
  void open() override;
  // Render.
  void resume() override;
  // Render.
  void HandleEvent(ug_event* e) override;
  // Render: the master's parser.
  void on_midi(uint32_t time, uint32_t message) override;
  // Render, as are the note hooks: a voice's handling of its note events.
  void note_on(int16_t channel, int16_t note, int16_t velocity) override;
  void note_off(int16_t channel, int16_t note, int16_t velocity) override;
  // The envelopes of the voice end their note at once; the gate stays as it is.
  void note_cut(int16_t channel, int16_t note, int16_t velocity) override;
  void on_channel_pressure(float value) override;
  void on_pitch_bend(float value) override;
  // Render: the process routine.
  void process_span(int32_t start, int32_t count) override;

  // Pitch in signal units (1.0 = 10 V) of a MIDI note.
  static float note_pitch(int32_t note) { return static_cast<float>(note - 69) * 0.008333334f + 0.5f; }
  // Seconds of a portamento for a "Portamento Time" value (1.0 = 10 V): 2.5 ms at 0, about
  // 79 ms at 5 V, 2.52 s at 10 V.
  static float glide_seconds(float portamento);

 private:
  // Render: the voice's pitch glides from start to target (signal units).
  void start_glide(float start, float target);
  // Render: the delayed write of the gate after a note-on or note-off.
  void set_pending_gate();
  // Render: the stretch of the pitch block while a note glide or a bend glide runs.
  void write_gliding_pitch(int32_t start, int32_t count);
  float portamento_sample() const;

  int16_t bend_range = 12;
  int32_t last_note = -1;
  smart_output gate{smart_output::MODE_IMMEDIATE, 4};
  smart_output velocity{smart_output::MODE_SMOOTH, 10};
  smart_output aftertouch{smart_output::MODE_LINEAR, 4};
  USampBlock* pitch_block = nullptr;
  float glide_target = 0.0f;
  float glide_step = 0.0f;
  float glide_value = 0.0f;
  float master_target = 0.0f;
  float master_rate = 0.0f;
  float master_value = 0.0f;
  // Where and when the master's glide started: its value is computed from them, so that it does
  // not depend on how the host's blocks cut the glide.
  float master_start = 0.0f;
  uint32_t master_start_time = 0;
  float bend_value = 0.0f;
  float bend_target = 0.0f;
  float bend_step = 0.0f;
  float pending_gate = 0.0f;
  float sample_rate_ = 0.0f;
};
