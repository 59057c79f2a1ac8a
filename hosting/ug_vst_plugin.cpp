#include "hosting/ug_vst_plugin.h"

void ug_vst_plugin::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row("MIDI In").in().midi().help("MIDI Input Plug"));
  rows.push_back(plug_row("Channel")
                     .in()
                     .choice()
                     .value("0")
                     .list(kMidiChannelList)
                     .flags(IO_POLYPHONIC_INPUT | IO_IGNORE_PROGRAM_CHANGE)
                     .help("MIDI Channel"));
  rows.push_back(plug_row("MIDI Out").out().midi().help("MIDI Output Plug"));
  rows.push_back(plug_row("Signal in").in().audio().value("0").flags(IO_POLYPHONIC_INPUT | IO_TEMPLATE));
  rows.push_back(plug_row("Signal Out").out().audio().flags(IO_TEMPLATE));
  rows.push_back(plug_row("ProcessReplacing Fix")
                     .parameter()
                     .boolean()
                     .value("0")
                     .help("Some Plugins malfunction in 'ProcessReplacing' mode. This works around the 'bug'"));
  rows.push_back(plug_row("Data Alignment Fix")
                     .parameter()
                     .boolean()
                     .value("0")
                     .help("Some Plugins expect audio aligned in memory. This fixes the problem (with some "
                           "performance overhead)"));
  rows.push_back(plug_row("MIDI Automation")
                     .parameter()
                     .boolean()
                     .value("0")
                     .help("Enables Automation of incoming MIDI to plugin's paramters"));
}
