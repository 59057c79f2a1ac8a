/*
 * Turns each crossing of 0 V by the gate into a note message stamped with the sample where it
 * happens. A state change of the gate either installs scan_gate, for a streaming gate, or calls
 * evaluate once and sleeps. Both ways end in evaluate, which compares the gate with gate_high_, so
 * that note-ons and note-offs strictly alternate.
 */
#include "modules/control/ug_cv_midi.h"

#include <algorithm>

#include "modules/control/ug_midi_device.h"

void ug_cv_midi::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_GATE, "Gate")
                     .in()
                     .audio(&gate_)
                     .value("0")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Triggers the Note on message"));
  rows.push_back(
      plug_row(PN_PITCH, "Pitch").in().audio().value("5").flags(IO_POLYPHONIC_INPUT).help("Sets the note pitch"));
  rows.push_back(plug_row(PN_VELOCITY, "Velocity")
                     .in()
                     .audio()
                     .value("5")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Sets the note velocity"));
  list_midi_channel_plug(rows, PN_CHANNEL, &channel_);
  rows.push_back(plug_row(PN_MIDI_DATA, "MIDI Data").out().midi(&out_));
}

void ug_cv_midi::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
}

int32_t ug_cv_midi::note_of_pitch(float pitch) {
  // The extra 0.5 makes the later truncation round to the nearest note: 0.5 (5 V) gives 69.5 and
  // so 69, 0.6 (6 V) gives 81.5 and so 81.
  const float note = (pitch * 10.0f - 5.0f) * 12.0f + 69.5f;
  // Compared before the cast: a wild voltage must not overflow it.
  if (!(note > 0.0f)) return 0;
  return note >= 127.0f ? 127 : static_cast<int32_t>(note);
}

int32_t ug_cv_midi::velocity_of(float velocity) {
  const float v = velocity * 127.0f;
  // The velocity is kept at 1 or more, since a note-on with velocity 0 means note-off; the negated
  // test sends a NaN here too.
  if (!(v >= 2.0f)) return 1;
  return v >= 127.0f ? 127 : static_cast<int32_t>(v);
}

// Render.
void ug_cv_midi::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  wake();
  // Pitch and velocity changes send nothing: both are sampled only when the gate rises.
  if (c->to != get_plug(PN_GATE)) return;
  if (state == ST_RUN) {
    set_process_routine(&ug_cv_midi::scan_gate);
  } else {
    evaluate();
    set_process_routine(&ug_cv_midi::process_sleep);
  }
}

// Render.
void ug_cv_midi::evaluate() {
  const float g = get_plug(PN_GATE)->GetSample();
  if ((g > 0.0f) == gate_high_) return;
  gate_high_ = g > 0.0f;
  const uint32_t ch = channel_ < 0 ? 0 : static_cast<uint32_t>(channel_ & 0x0F);
  uint32_t message;
  if (gate_high_) {
    const int32_t velocity = velocity_of(get_plug(PN_VELOCITY)->GetSample());
    last_note_ = note_of_pitch(get_plug(PN_PITCH)->GetSample());
    message = 0x90 | ch | static_cast<uint32_t>(last_note_) << 8 | static_cast<uint32_t>(velocity) << 16;
  } else {
    // Releases the note that was sent, even if the pitch has moved since.
    message = 0x80 | ch | static_cast<uint32_t>(last_note_ & 0x7F) << 8 | 64u << 16;
  }
  out_.Push({GetClock(), 0, message});
  get_plug(PN_MIDI_DATA)->WakeConnectedModules();
}

// Render.
void ug_cv_midi::scan_gate(int32_t start, int32_t count) {
  const uint32_t piece_start = GetClock();
  const float* gate = gate_;
  for (int32_t i = start; i < start + count; ++i) {
    if ((gate[i] > 0.0f) == gate_high_) continue;
    // evaluate samples the plugs and stamps its message at the clock, so the clock is moved to the
    // crossing: i = start + 5 gives piece_start + 5.
    SetClock(piece_start + static_cast<uint32_t>(i - start));
    evaluate();
  }
  SetClock(piece_start);
}
