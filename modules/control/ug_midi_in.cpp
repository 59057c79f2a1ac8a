#include "modules/control/ug_midi_in.h"

#include "engine/io_manager.h"

void ug_midi_in::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row("MIDI Data").out().midi(&out_));
}

void ug_midi_in::open() {
  ug_base::open();
  if (UIoManager* io = GetMaster()->GetIoManager()) io->RegisterMidiIn(this);
}

// Render: the device's messages of this span go out; later ones wait for their own span.
void ug_midi_in::process_block(int32_t count) {
  const uint32_t start = GetMaster()->GetSampleClock();
  const uint32_t end = start + static_cast<uint32_t>(count);
  bool pushed = false;
  while (const midi_fifo_record* waiting = device_.Front()) {
    if (!sample_time_before(waiting->time, end)) break;
    midi_fifo_record r = *waiting;
    device_.PopFront();
    if (r.message == kActiveSensing) continue;
    if (sample_time_before(r.time, start)) r.time = start;
    pushed = out_.Push(r) || pushed;
  }
  if (pushed) get_plug(PN_MIDI_DATA)->WakeConnectedModules();
  ug_base::process_block(count);
}
