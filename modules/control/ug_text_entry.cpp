#include "modules/control/ug_text_entry.h"

#include "controls/control.h"

void ug_text_entry::list_interface(std::vector<InterfaceObject>& rows) {
  ug_control::list_interface(rows);
  rows.push_back(plug_row("Text Out").out().text(&text_).value("0"));
  rows.push_back(plug_row("Show Title On Panel").parameter().boolean().value("1")
      .help("Leaves control's title blank on Control Panel"));
}

// Audio thread: a new text is rare (a panel edit or a program change); a long one is copied.
void ug_text_entry::load_from_program(int32_t program, bool glide) {
  auto* control = dynamic_cast<CControl*>(document_module);
  if (!control) return;
  text_ = control->GetValueText(program);
  if (HasFlag(UGF_OPEN)) set_output_state(clock_, get_plug(PN_TEXT_OUT), ST_ONE_OFF);
}
