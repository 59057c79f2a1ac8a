/*
 * Describes the old button's plugs and parameters and does nothing else. Settings bind to members
 * of this class and the MIDI plugs to the variables of the base class, so each has a place to be
 * stored although no code here acts on it.
 */
#include "modules/control/ug_obs_upushbutton.h"

#include "engine/ug_control.h"
#include "engine/utilities.h"

// The rows give names but no plug numbers, so names and order are all they offer to match an old
// wire; keep both.
void ug_obs_UPushButton::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row("Channel")
                     .in()
                     .choice(&channel_)
                     .value("0")
                     .list(kMidiChannelList)
                     .flags(IO_POLYPHONIC_INPUT | IO_IGNORE_PROGRAM_CHANGE)
                     .help("MIDI Channel"));
  rows.push_back(plug_row("MIDI In").in().midi(&midi_in_).value("0").help(
      "Use this to automate the control from a MIDI sequence"));
  rows.push_back(
      plug_row("MIDI Out").out().midi(&midi_out_).help("Sends MIDI controller messages when control is changed"));
  // The default "11" matches the initial value of controller_id_; change them together.
  rows.push_back(plug_row("MIDI Controller ID")
                     .parameter()
                     .choice(&controller_id_)
                     .value("11")
                     .list(kMidiControllerList)
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Sets which MIDI controller this sends/responds to"));
  rows.push_back(plug_row("Ignore Program Change")
                     .parameter()
                     .boolean(&ignore_program_change_)
                     .value("0")
                     .help("Prevents this control responding to patch changes from 'Patch Select' module"));
  rows.push_back(plug_row("MIDI NRPN")
                     .parameter()
                     .choice(&nrpn_)
                     .value("0")
                     .list("range 0,16383")
                     .help("Used with Controller 99 and 101 to provide user definable controllers"));
  // The audio plugs from here on bind no buffer pointer, since the module never renders.
  rows.push_back(plug_row("Signal Out").out().audio());
  rows.push_back(plug_row("Inverse Out").out().audio());
  rows.push_back(plug_row("Lo Value").parameter().audio().value("0"));
  rows.push_back(plug_row("Hi Value").parameter().audio().value("10"));
  rows.push_back(plug_row("Toggle").parameter().boolean(&toggle_).value("0").help("One click for ON one for OFF"));
}
