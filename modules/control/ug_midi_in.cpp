#include "modules/control/ug_midi_in.h"

#include "engine/io_manager.h"

void ug_midi_in::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_MIDI_DATA, "MIDI Data").out().midi(&out_));
}

void ug_midi_in::open() {
  ug_base::open();
  if (UIoManager* io = GetMaster()->GetIoManager()) io->RegisterMidiIn(this);
}

// Render: the device's messages of this span go out; later ones wait for their own span, and so
// do those that find "MIDI Data" full (the device may write faster than the patch reads).
void ug_midi_in::process_block(int32_t count) {
  const uint32_t start = GetMaster()->GetSampleClock();
  const uint32_t end = start + static_cast<uint32_t>(count);
  bool pushed = false;
  while (const midi_fifo_record* waiting = device_.Front()) {
    if (!sample_time_before(waiting->time, end)) break;
    if (waiting->message != kActiveSensing) {
      if (!out_.HasRoom()) break;
      midi_fifo_record r = *waiting;
      if (sample_time_before(r.time, start)) r.time = start;
      out_.PushRecord(r);
      pushed = true;
    }
    device_.PopFront();
  }
  if (pushed) get_plug(PN_MIDI_DATA)->WakeConnectedModules();
  ug_base::process_block(count);
}
