/*
 * Empties its input ring in each block and forwards the records with their time stamps; without an
 * IO manager they are still popped, so the ring cannot fill up.
 */
#include "modules/control/ug_midi_out.h"

#include "engine/io_manager.h"

void ug_midi_out::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_MIDI_IN, "MIDI In").in().midi(&in_).value("0"));
}

void ug_midi_out::open() {
  io_ = GetMaster()->GetIoManager();
  if (io_) io_->RegisterMidiOut(this);
  ug_base::open();
}

// Render.
void ug_midi_out::process_block(int32_t count) {
  while (!in_.AtEnd()) {
    const midi_fifo_record r = in_.Pop();
    if (io_) io_->SendMidi(r.time, r.message);
  }
  ug_base::process_block(count);
}
