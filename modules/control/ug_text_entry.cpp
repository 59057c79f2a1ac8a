#include "modules/control/ug_text_entry.h"

void ug_text_entry::list_interface(std::vector<InterfaceObject>& rows) {
  ug_control::list_interface(rows);
  rows.emplace_back(&text_, typeid(std::string), "Text Out", DR_OUT, DT_TEXT, "0", "", 0, "");
  rows.emplace_back(nullptr, typeid(bool), "Show Title On Panel", DR_PARAMETER, DT_BOOL, "1", "", 0,
                    "Leaves control's title blank on Control Panel");
}

// Audio thread: a new text is rare (a panel edit or a program change); a long one is copied.
void ug_text_entry::load_from_program(int32_t program, bool glide) {
  const int32_t slot = program_values().slot_of(program);
  if (slot < 0 || slot >= control_program_values::kSlots) return;
  {
    std::unique_lock guard(texts_->lock, std::try_to_lock);
    if (!guard.owns_lock() || !texts_->held) return;
    text_ = texts_->slots[slot];
  }
  if (HasFlag(UGF_OPEN)) set_output_state(clock_, get_plug(PN_TEXT_OUT), ST_ONE_OFF);
}

void ug_text_entry::set_program_text(int32_t program, const std::string& text) {
  if (program < 0 || program >= control_program_values::kSlots) return;
  std::lock_guard guard(texts_->lock);
  texts_->slots[program] = text;
  texts_->held = true;
}

std::unique_ptr<ug_base> ug_text_entry::clone() {
  std::unique_ptr<ug_base> copy = ug_control::clone();
  static_cast<ug_text_entry*>(copy.get())->texts_ = texts_;
  return copy;
}
