// "MIDI Monitor": prints one line per message of its channel on the console of its panel
// (its document side). Its container owns it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/midi_queue.h"
#include "engine/ug_base.h"
#include "modules/control/text_console.h"

class ug_midi_monitor : public ug_base, public text_console_writer {
 public:
  enum : int32_t { PN_MIDI_IN = 0, PN_CHANNEL = 1 };

  static ug_base* create_instance();
  ug_base* new_instance() override { return create_instance(); }
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: prints "Sound ON" and sleeps until MIDI arrives.
  void open() override;
  // Render.
  void process_block(int32_t count) override;
  // Render.
  void HandleEvent(ug_event* e) override;

  // The line a message prints (without its line feed); false for a message of another channel.
  // Render: text holds at least 64 bytes.
  bool format_message(uint32_t message, char* text, size_t size) const;

 private:
  int16_t channel_ = -1;
  midi_input in_;
};
