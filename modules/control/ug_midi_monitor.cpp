/*
 * Formats a MIDI message as one line of text, with a channel prefix for channel messages and none
 * for system messages. The body is chosen by the status nibble, and system messages are then told
 * apart by their full value.
 */
#include "modules/control/ug_midi_monitor.h"

#include <cstdio>
#include <string>

#include "engine/utilities.h"

ug_midi_monitor::ug_midi_monitor() : ug_module(-1) { fill_controller_names(); }

void ug_midi_monitor::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_MIDI_IN, "MIDI In").in().midi(&midi_in).help("MIDI Input Plug"));
  rows.push_back(plug_row(PN_CHANNEL, "Channel")
                     .in()
                     .choice(&channel)
                     .value("-1")
                     .list(kMidiChannelList)
                     .flags(IO_POLYPHONIC_INPUT | IO_IGNORE_PROGRAM_CHANGE)
                     .help("MIDI Channel"));
}

void ug_midi_monitor::open() {
  ug_base::open();
  print_line(*this, "Sound ON\n");
  set_process_routine(&ug_midi_monitor::process_sleep);
}

bool ug_midi_monitor::format_message(uint32_t message, char* text, size_t size) const {
  const uint32_t message_channel = message & 0x0F;
  uint32_t status = message & 0xF0;
  const uint32_t d1 = message >> 8 & 0xFF;
  const uint32_t d2 = message >> 16 & 0xFF;
  const bool system = status == 0xF0;
  // System messages carry no channel, so the channel test does not apply to them. A rejected
  // message leaves the text buffer untouched.
  if (!system && channel != -1 && static_cast<int32_t>(message_channel) != channel) return false;
  // By MIDI convention a note on with velocity 0 is a release, so it prints as "Note Off".
  if (status == 0x90 && d2 == 0) status = 0x80;
  int used = system ? 0 : std::snprintf(text, size, "C%2u ", message_channel + 1);
  if (used < 0) used = 0;
  char* body = text + used;
  // The size is unsigned and must exceed the prefix, which takes four characters, as in "C 1 " for
  // channel value 0.
  const size_t room = size - static_cast<size_t>(used);
  switch (status) {
    case 0x80: std::snprintf(body, room, "Note Off (%3u,%3u)\n", d1, d2); break;
    case 0x90: std::snprintf(body, room, "Note On  (%3u,%3u)\n", d1, d2); break;
    case 0xA0: std::snprintf(body, room, "Pattern (%u)\n", d1); break;
    // The mask keeps the index within 0 to 127, and the precision cuts the name to 20 characters.
    case 0xB0: std::snprintf(body, room, "Cntlr: %.20s (%u)\n", controller_names()[d1 & 0x7F].c_str(), d2); break;
    case 0xC0: std::snprintf(body, room, "Prg change (%3u)\n", d1 + 1); break;
    case 0xD0: std::snprintf(body, room, "Channel Pressure (%3u)\n", d1); break;
    // Shows just the upper seven bits of the bend: 64 prints as 0, and the range is -64 to 63.
    case 0xE0: std::snprintf(body, room, "Bender (%3d)\n", static_cast<int>(d2) - 64); break;
    case 0x00: std::snprintf(body, room, "Zeros bytes!\n"); break;
    case 0xF0:
      switch (message) {
        case 0xF8: std::snprintf(body, room, "CLOCK\n"); break;
        case 0xFA: std::snprintf(body, room, "CLOCK - Start\n"); break;
        case 0xFB: std::snprintf(body, room, "CLOCK - Continue\n"); break;
        case 0xFC: std::snprintf(body, room, "CLOCK - Stop\n"); break;
        default: std::snprintf(body, room, "SYSTEM (%x)\n", message); break;
      }
      break;
    default: std::snprintf(body, room, "Byte = %02x %02x %02x\n", status, d1, d2); break;
  }
  return true;
}
