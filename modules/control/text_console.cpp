/*
 * Carries text from the audio thread to a console's ring: a printer formats a MIDI message,
 * print_line pushes the line, and a GUI update is requested only when the ring has taken it.
 */
#include "modules/control/text_console.h"

// Render.
bool text_line_ring::Push(std::string_view text) {
  return lines_.Push([text](text_line& line) {
    size_t length = 0;
    for (char c : text) {
      // Line feeds are skipped before the length test, so they use none of the line's 256 bytes.
      if (c == '\n') continue;
      if (length == text_line::kBytes) break;
      line.text[length++] = c;
    }
    line.length = static_cast<uint16_t>(length);
  });
}

const char* state_name(int32_t state) {
  switch (state) {
    case ST_STOP: return "ST_STOP";
    case ST_ONE_OFF: return "ST_ONE_OFF";
    case ST_RUN: return "ST_RUN";
    default: return "GetStatString ERROR";
  }
}

// Render.
void text_console_writer::print_line(ug_base& writer, std::string_view text) {
  if (console_ && console_->Push(text)) writer.request_gui_update();
}

// Render.
void ug_midi_printer::on_midi_message(uint32_t time, uint32_t message) {
  char line[96];
  if (format_message(message, line, sizeof line)) print_line(*this, line);
}
