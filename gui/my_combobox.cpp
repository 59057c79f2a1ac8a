/*
 * Keeps the drop-down list and a parallel vector of values in step, so that an item's index leads
 * to its number. Fill rebuilds both from the parameter's list spec, SelectValue goes from a value
 * to an index, and the selection callback goes back from an index to a value, which it writes as
 * decimal text.
 */
#include "gui/my_combobox.h"

#include <algorithm>
#include <string>

#include "core/generic_parameter.h"
#include "core/iterators.h"

CMyCombobox::CMyCombobox() : CMyWndWidget(std::make_unique<ui::drop_down_list>()) {
  list_ = static_cast<ui::drop_down_list*>(&GetControl());
  SetFlags(kVisualStretchWidth, true);
  list_->on_select = [this](int index) {
    generic_parameter* parameter = GetParameter();
    if (parameter && index >= 0 && index < static_cast<int>(values_.size()))
      parameter->set_text(std::to_string(values_[static_cast<std::size_t>(index)]));
  };
}

// Hides while the list and its values still exist; the base destructor runs after the members are
// gone.
CMyCombobox::~CMyCombobox() { CMyCombobox::Hide(); }

void CMyCombobox::SetParameter(generic_parameter* parameter) {
  CMyWndWidget::SetParameter(parameter);
  if (!parameter) return;
  SetFlags(kVisualTooltip, true);
  OnListChanged();
}

void CMyCombobox::Fill() {
  list_->clear();
  values_.clear();
  generic_parameter* parameter = GetParameter();
  if (!parameter) return;
  it_enum_list items(parameter->get_list_spec());
  // Each pass adds one item and one value, so equal indices stay paired, also when the limit ends
  // the loop early.
  for (items.First(); !items.IsDone() && values_.size() < kMaxItems; items.Next()) {
    list_->add_item(items.CurrentItem()->text);
    values_.push_back(items.CurrentItem()->value);
  }
}

void CMyCombobox::SelectValue(int32_t value) {
  const auto found = std::find(values_.begin(), values_.end(), value);
  // With values 3, 5 and 9, a 5 selects index 1 and a 7 falls back to index 0; an empty list gets
  // -1, no selection.
  list_->select(found == values_.end() ? (values_.empty() ? -1 : 0) : static_cast<int>(found - values_.begin()));
}

void CMyCombobox::OnValueChanged() {
  if (generic_parameter* parameter = GetParameter()) SelectValue(read_decimal(parameter->get_text()));
}

void CMyCombobox::OnListChanged() {
  // The value is saved before Fill empties the vector, because the same index may mean another
  // item afterwards. With nothing selected, the parameter's text decides.
  const int selected = list_->selected();
  const bool had = selected >= 0 && selected < static_cast<int>(values_.size());
  const int32_t value = had ? values_[static_cast<std::size_t>(selected)] : 0;
  Fill();
  if (had) SelectValue(value);
  else OnValueChanged();
}

visual_size CMyCombobox::GetMinSize() {
  const auto font = EditFont();
  // A width in characters of the font's average cuts items of wider letters, and it stops at 12:
  // a list that fits its items is never narrower than its widest one.
  const int32_t chars_width = width_chars_ * font->average_width;
  return {fits_items_ ? std::max(chars_width, list_->fitting_width(font->font)) : chars_width,
          font->height + 4 * kEdgeHeight};
}
