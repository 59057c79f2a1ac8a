/*
 * Keeps the text that "Text Out" points at and replaces it when a program is loaded, announcing
 * the change downstream. The patch's own texts are held beside it and are not touched by a program
 * load.
 */
#include "modules/control/ug_text_entry.h"

#include <utility>

ug_text_entry::ug_text_entry() {
  program_values().make_text_slots();
  // Reserved up front so that a text of up to kTextCapacity characters fits later without growing
  // the string while rendering.
  text_.reserve(control_program_values::kTextCapacity);
}

std::unique_ptr<ug_base> ug_text_entry::clone() {
  std::unique_ptr<ug_base> copy = ug_control::clone();
  auto* entry = static_cast<ug_text_entry*>(copy.get());
  entry->text_ = text_;
  entry->patch_texts_ = patch_texts_;
  return copy;
}

void ug_text_entry::list_interface(std::vector<InterfaceObject>& rows) {
  ug_control::list_interface(rows);
  rows.push_back(plug_row(PN_TEXT_OUT, "Text Out").out().text(&text_).value("0"));
  rows.push_back(plug_row(PN_SHOW_TITLE, "Show Title On Panel")
                     .parameter()
                     .boolean()
                     .value("1")
                     .help("Leaves control's title blank on Control Panel"));
}

// Render: a twin without a document side keeps its text.
void ug_text_entry::load_from_program(int32_t program, bool glide) {
  const control_program_values& values = program_values();
  if (!values.held() || !values.get_text(program, text_)) return;
  // Before the module is open only text_ changes; nothing is sent. The state goes out after the
  // text is in place, so a receiver reads the new one.
  if (HasFlag(UGF_OPEN)) set_output_state(clock_, get_plug(PN_TEXT_OUT), ST_ONE_OFF);
}

void ug_text_entry::set_patch_texts(std::vector<std::string> texts) {
  for (std::string& text : texts)
    if (text.size() > control_program_values::kTextCapacity) text.resize(control_program_values::kTextCapacity);
  patch_texts_ = std::move(texts);
}
