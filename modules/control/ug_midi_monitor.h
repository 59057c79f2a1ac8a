// "MIDI Monitor": prints one line per message of its channel on the console of its panel
// (its document side). Its container owns it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "modules/control/text_console.h"

class ug_midi_monitor : public ug_module<ug_midi_monitor, ug_midi_printer> {
 public:
  enum : int32_t { PN_MIDI_IN = 0, PN_CHANNEL = 1 };

  // Fills the controller names, which render prints.
  ug_midi_monitor();
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: prints "Sound ON" and sleeps until MIDI arrives.
  void open() override;

  // The line a message prints, or false when the channel test drops it.
  bool format_message(uint32_t message, char* text, size_t size) const override;
};
