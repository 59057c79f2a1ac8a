/*
 * Waits asleep until MIDI arrives, then lets its base class turn the waiting records into timed
 * events that come back through on_midi_message. Control changes of the chosen channel go from
 * there to a container, and other messages end here.
 */
#include "modules/control/ug_midi_automator.h"

#include "engine/ug_container.h"

ug_midi_automator::ug_midi_automator() {
  // Runs after everything that feeds it, like a note source.
  SetFlags(UGF_SORTS_EARLIER, true);
  set_process_routine(&ug_midi_automator::process_sleep);
}

void ug_midi_automator::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_CHANNEL, "Channel")
                     .in()
                     .choice(&channel)
                     .value("0")
                     .list(kMidiChannelList)
                     .flags(IO_POLYPHONIC_INPUT | IO_IGNORE_PROGRAM_CHANGE)
                     .help("MIDI Channel selection"));
  rows.push_back(plug_row(PN_MIDI_IN, "MIDI In")
                     .in()
                     .midi(&midi_in)
                     .value("0")
                     .help("Use this to automate the controls from a MIDI sequence"));
  rows.push_back(plug_row(PN_MIDI_OUT, "MIDI Out")
                     .out()
                     .midi(&out_)
                     .help("Sends MIDI controller messages when control is changed"));
  rows.push_back(plug_row(PN_HIDDEN_OUTPUT, "Hidden Output")
                     .out()
                     .midi(&hidden_out_)
                     .value("0")
                     .flags(IO_CONTROL_STANDARD)
                     .help("Allows routing setup to position this ug correctly in sortorder"));
}

// Render.
void ug_midi_automator::process_block(int32_t count) {
  // Tested before the base class drains the queue, so a block that starts with waiting records
  // keeps its routine, and sleep is chosen in a block that starts with none.
  if (midi_in.AtEnd()) set_process_routine(&ug_midi_automator::process_sleep);
  ug_midi_device::process_block(count);
}

// Render.
void ug_midi_automator::on_midi_message(uint32_t time, uint32_t message) {
  const int32_t message_channel = static_cast<int32_t>(message & 0x0F);
  // Channel -1 accepts all sixteen channels. For 0x4007B2 the status is 0xB0, the channel 2, the
  // controller 7 and the value 64.
  if ((message & 0xF0) != 0xB0 || (channel != -1 && channel != message_channel)) return;
  // The owning container takes precedence over the parent; with neither, the message is dropped.
  ug_container* container = owning_container ? owning_container : parent_container;
  if (!container) return;
  container->dispatch_midi_controller(time, static_cast<int32_t>(message >> 8 & 0x7F),
                                      static_cast<int32_t>(message >> 16 & 0x7F));
}
