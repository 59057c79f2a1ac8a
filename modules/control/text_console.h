// The text lines a debug module writes to the console on its panel. The console (the document
// side) owns the ring and hands it to its twin at engine start; the twin writes on the audio
// thread and the console reads on the GUI thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/ug_base.h"
#include "modules/control/spsc_ring.h"
#include "modules/control/ug_midi_device.h"

struct text_line {
  static constexpr size_t kBytes = 256;  // longer lines are cut
  std::array<char, kBytes> text;
  uint16_t length;

  std::string_view view() const { return {text.data(), length}; }
};

class text_line_ring {
 public:
  static constexpr uint32_t kLines = 64;  // lines written while it is full are dropped

  // Render (one writer): the text without its line feeds; false when the line was dropped.
  bool Push(std::string_view text);
  // GUI (one reader at a time): each waiting line, oldest first.
  template <class Fn>
  void TakeAll(Fn&& each) {
    while (const text_line* line = lines_.Front()) {
      each(line->view());
      lines_.PopFront();
    }
  }

 private:
  spsc_ring<text_line, kLines> lines_;
};

// The name of a plug state: "ST_STOP", "ST_ONE_OFF", "ST_RUN", or "GetStatString ERROR".
const char* state_name(int32_t state);

// A twin that writes to its document's console.
class text_console_writer {
 public:
  virtual ~text_console_writer() = default;
  // Engine start: the console's ring, or null (the lines then go nowhere).
  void attach_console(text_line_ring* ring) { console_ = ring; }

 protected:
  // Render: the line goes to the console, whose display module is then refreshed.
  void print_line(ug_base& writer, std::string_view text);

 private:
  text_line_ring* console_ = nullptr;
};

// Base of the console modules that print the MIDI they hear ("MIDI Monitor", "Monitor"): the
// records of their channel, and every system message, become one line each.
class ug_midi_printer : public ug_midi_device, public text_console_writer {
 public:
  explicit ug_midi_printer(int16_t initial_channel) { channel = initial_channel; }
  // Render: a MIDI message prints its line.
  void on_midi_message(uint32_t time, uint32_t message) override;
  // The line a message prints (without its line feed); false when it prints nothing.
  // Render: text holds at least 64 bytes.
  virtual bool format_message(uint32_t message, char* text, size_t size) const = 0;
};
