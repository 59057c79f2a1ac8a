/*
 * Adds a file name and two audio outputs to the plugs of a note source. The base class's rows go
 * in first, as the plug numbers here start at 2.
 */
#include "modules/sound/sample_player.h"

#include "modules/sound/soundfont_user.h"

void ug_sample_player::list_interface(std::vector<InterfaceObject>& rows) {
  ug_notesource::list_interface(rows);
  rows.push_back(plug_row(PN_FILE_NAME, "File Name")
                     .in()
                     .text(&file_name)
                     .value("SoundFont")
                     .list("sf2")
                     .flags(IO_FILENAME)
                     .help(kSoundfontFileHelp));
  rows.push_back(plug_row(PN_LEFT_OUT, "Left Out").out().audio(&left_));
  rows.push_back(plug_row(PN_RIGHT_OUT, "Right Out").out().audio(&right_));
}
