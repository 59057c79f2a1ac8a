/*
 * Sends a note-on at once and schedules the matching note-off, which reads the note and target
 * from the fields when it is due. A note should therefore end before the next play_note.
 */
#include "modules/control/ug_genprog_trigger.h"

#include "engine/uplug.h"

void ug_genprog_trigger::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_MIDI_OUT_ORIGINAL, "MIDI Out(Original)").out().midi(&original_));
  rows.push_back(plug_row(PN_MIDI_OUT_CLONE, "MIDI Out(Clone)").out().midi(&clone_));
}

// Render.
void ug_genprog_trigger::send(int32_t to, uint32_t time, uint32_t message) {
  const bool original = to == kOriginal;
  (original ? original_ : clone_).Push({time, 0, message});
  get_plug(original ? PN_MIDI_OUT_ORIGINAL : PN_MIDI_OUT_CLONE)->WakeConnectedModules();
}

// Render.
uint32_t ug_genprog_trigger::play_note(int32_t to, int32_t note, int32_t velocity, int32_t length, uint32_t time) {
  note_ = note & 0x7F;
  target_ = to;
  // Status, note and velocity fill the bytes from the lowest up: note 38 at velocity 100 gives
  // 0x642690.
  send(to, time, 0x90u | static_cast<uint32_t>(note_) << 8 | static_cast<uint32_t>(velocity & 0x7F) << 16);
  run_at(time + static_cast<uint32_t>(length), &ug_genprog_trigger::end_note);
  return time;
}

// Render.
void ug_genprog_trigger::end_note() {
  send(target_, GetClock(), 0x80u | static_cast<uint32_t>(note_) << 8 | 65u << 16);
}
