// "Text Entry": the DSP twin of a panel text box. It hands its text (a file name, say) to the
// connected modules as a single state change of "Text Out" whenever the panel or a program change
// sets it; it takes no automation and sends no MIDI. Its container owns it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ug_control.h"

class ug_text_entry : public ug_control {
 public:
  enum : int32_t { PN_TEXT_OUT = 6, PN_SHOW_TITLE = 7 };  // after the control base's six

  ug_base* new_instance() override { return new ug_text_entry; }
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Audio thread: the text the document control handed over for the program.
  void load_from_program(int32_t program, bool glide) override;
  // GUI (or engine start).
  void set_program_text(int32_t program, const std::string& text) override;
  std::unique_ptr<ug_base> clone() override;
  // Audio thread: a text has no controller value.
  void send_midi_out() override {}

  const std::string& text() const { return text_; }

 private:
  // The text of every program, the twin's own copy, shared with its voice copies: the document
  // side writes a slot under the lock; the render side only tries the lock, so it never waits on
  // the GUI. A text read while the GUI writes is skipped; the GUI's notification after the write
  // brings it.
  struct program_texts {
    std::mutex lock;
    std::array<std::string, control_program_values::kSlots> slots;
    bool held = false;  // a document side has handed its texts over
  };

  // The variable of "Text Out".
  std::string text_;
  std::shared_ptr<program_texts> texts_ = std::make_shared<program_texts>();
};
