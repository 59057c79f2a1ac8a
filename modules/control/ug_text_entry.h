// "Text Entry": the DSP twin of a panel text box. It hands its text (a file name, say) to the
// connected modules as a single state change of "Text Out" whenever the panel or a program change
// sets it; it takes no automation and sends no MIDI. Its container owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ug_control.h"

class ug_text_entry : public ug_module<ug_text_entry, ug_control> {
 public:
  enum : int32_t { PN_TEXT_OUT = 6, PN_SHOW_TITLE = 7 };  // after the control base's six

  // Engine start: the text slots of the hand-over and room for the longest text they give.
  ug_text_entry();
  // A voice copy sends the text that the module it copies sends, and trusts the same texts.
  std::unique_ptr<ug_base> clone() override;
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Render: the program's text as the document side handed it over.
  void load_from_program(int32_t program, bool glide) override;
  // Render: a text has no controller value.
  void send_midi_out() override {}

  const std::string& text() const { return text_; }

  // Engine start, before the modules open: every program's text as the patch held it when it was
  // read, cut as the hand-over cuts them. Unlike the program texts, a host's chunk never changes
  // these, which is what a module that runs its text as a command trusts.
  void set_patch_texts(std::vector<std::string> texts);
  const std::vector<std::string>& patch_texts() const { return patch_texts_; }

 private:
  // The variable of "Text Out".
  std::string text_;
  std::vector<std::string> patch_texts_;
};
