#include "gui/my_default_control.h"

#include <algorithm>
#include <string_view>

#include "core/generic_parameter.h"
#include "gui/group.h"
#include "gui/my_button.h"
#include "gui/my_combobox.h"
#include "gui/my_edit.h"
#include "gui/my_text_label.h"

namespace {

// Two widgets side by side in a stretching group that owns them.
CGroup* pair_of(CVisualOb* left, CVisualOb* right) {
  auto* group = new CGroup;
  left->SetFlags(kVisualOwned, true);
  right->SetFlags(kVisualOwned, true);
  group->AddCell(left, 0, 0);
  group->AddCell(right, 0, 1);
  group->SetFlags(kVisualStretchWidth, true);
  return group;
}

CVisualOb* make_list_control(generic_parameter& parameter) {
  const std::string spec = parameter.get_list_spec();
  if (spec.starts_with("range")) {
    auto* edit = new CMyEdit(kDatatypeList);
    edit->SetParameter(&parameter);
    edit->SetTabIndex(1);
    edit->SetFlags(kVisualStretchWidth, true);
    auto* spin = new CMySpinButtonCtrl(edit);
    spin->SetParameter(&parameter);
    return pair_of(edit, spin);
  }
  auto* list = new CMyCombobox;
  list->SetOption(list_width_chars(spec));
  list->SetParameter(&parameter);
  return list;
}

CVisualOb* make_text_control(generic_parameter& parameter) {
  if (!parameter.is_editable()) {
    auto* label = new CMyTextLabel;
    label->SetParameter(&parameter);
    return label;
  }
  auto* edit = new CMyEdit(parameter.get_datatype(), 10);
  edit->SetFlags(kVisualStretchWidth, true);
  edit->SetParameter(&parameter);
  if (!parameter.is_filename()) return edit;
  edit->SetTabIndex(1);
  auto* browse = new CMyBrowseButton;
  browse->SetTabIndex(2);
  browse->SetParameter(&parameter);
  return pair_of(edit, browse);
}

}  // namespace

int list_width_chars(const std::string& list_spec) {
  std::size_t longest = 0;
  std::string_view rest(list_spec);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    longest = std::max(longest, std::min(comma, rest.size()));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return std::clamp(static_cast<int>(longest), 2, 12);
}

CVisualOb* make_default_control(generic_parameter& parameter) {
  CVisualOb* made = nullptr;
  switch (parameter.get_datatype()) {
    case kDatatypeList: made = make_list_control(parameter); break;
    case kDatatypeText:
    case kDatatypeDouble:
    case kDatatypeAudio:
    case kDatatypeFloat: made = make_text_control(parameter); break;
    // The bitmap button and knob of the bool and normalised kinds stand on the skin-bitmap
    // control; MIDI has no widget.
    default: break;
  }
  if (made) made->SetFlags(kVisualOwned, true);
  return made;
}
