/*
 * Splits MIDI input into two steps: process_block queues the waiting records as events, and
 * HandleEvent later passes each MIDI event to the subclass's on_midi_message. The two row helpers
 * let modules list the shared plugs under their own numbers.
 */
#include "modules/control/ug_midi_device.h"

#include "engine/event_pool.h"

void list_midi_channel_plug(std::vector<InterfaceObject>& rows, int32_t plug_number, int16_t* channel) {
  rows.push_back(plug_row(plug_number, "Channel")
                     .in()
                     .choice(channel)
                     .value("0")
                     .list(kMidiChannelList)
                     .flags(IO_POLYPHONIC_INPUT | IO_IGNORE_PROGRAM_CHANGE)
                     .help("MIDI Channel"));
}

void list_midi_in_plug(std::vector<InterfaceObject>& rows, int32_t plug_number, midi_input* reader) {
  rows.push_back(plug_row(plug_number, "MIDI In").in().midi(reader).value("0"));
}

void ug_midi_device::list_interface(std::vector<InterfaceObject>& rows) {
  list_midi_channel_plug(rows, -1, &channel);
  list_midi_in_plug(rows, -1, &midi_in);
}

// Render.
void ug_midi_device::process_block(int32_t count) {
  // Must come before the base call, so that the new events are queued when the block is processed.
  queue_midi_events(midi_in, channel);
  ug_base::process_block(count);
}

// Render.
void ug_midi_device::HandleEvent(ug_event* e) {
  if (e->type == UET_MIDI) on_midi_message(e->time, static_cast<uint32_t>(e->param));
  else ug_base::HandleEvent(e);
}
