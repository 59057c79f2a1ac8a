#include "modules/control/ug_text_entry.h"

#include "controls/control.h"

void ug_text_entry::list_interface(std::vector<InterfaceObject>& rows) {
  ug_control::list_interface(rows);
  rows.emplace_back(&text_, typeid(std::string), "Text Out", DR_OUT, DT_TEXT, "0", "", 0, "");
  rows.emplace_back(nullptr, typeid(bool), "Show Title On Panel", DR_PARAMETER, DT_BOOL, "1", "", 0,
                    "Leaves control's title blank on Control Panel");
}

// Audio thread: a new text is rare (a panel edit or a program change); a long one is copied.
void ug_text_entry::load_from_program(int32_t program, bool glide) {
  auto* control = dynamic_cast<CControl*>(document_module);
  if (!control) return;
  text_ = control->GetValueText(program);
  if (HasFlag(UGF_OPEN)) set_output_state(clock_, get_plug(PN_TEXT_OUT), ST_ONE_OFF);
}
