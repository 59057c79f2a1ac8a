/*
 * Picks and builds the widget that edits a parameter, by its datatype and, for lists and texts, by
 * its list spec or its editable and file name properties. The make functions create widgets on the
 * heap, attach the parameter and join two of them in a group where one is not enough.
 * make_default_control chooses among them and marks the result as owned, so the caller gets one
 * object whatever it is made of.
 */
#include "gui/my_default_control.h"

#include <algorithm>
#include <string_view>

#include "core/generic_parameter.h"
#include "core/parameter_sequencer.h"
#include "gui/bmp_ctrl.h"
#include "gui/control_mapper.h"
#include "gui/group.h"
#include "gui/my_button.h"
#include "gui/my_combobox.h"
#include "gui/my_edit.h"
#include "gui/my_text_label.h"
#include "gui/param_msg_map.h"
#include "gui/sequencer_controls.h"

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
  // A range becomes a typed number with an up-down, so no item has to be built for each value in
  // it.
  if (spec.starts_with("range")) {
    auto* edit = new CMyEdit(kDatatypeList);
    edit->SetParameter(&parameter);
    edit->SetTabIndex(1);
    edit->SetFlags(kVisualStretchWidth, true);
    // The edit box comes first because the up-down takes it as its buddy and links itself into it.
    auto* spin = new CMySpinButtonCtrl(edit);
    // Replaces the up-down's starting range of 1 to 128 with the parameter's limits and shows its
    // value.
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
  // Only a file name goes on to get a browse button; the tab order then runs from the edit box to
  // the button.
  if (!parameter.is_filename()) return edit;
  edit->SetTabIndex(1);
  auto* browse = new CMyBrowseButton;
  browse->SetTabIndex(2);
  browse->SetParameter(&parameter);
  return pair_of(edit, browse);
}

CMyBmpCtrl* bitmap_control(generic_parameter& parameter, const char* bitmap) {
  return new CMyBmpCtrl(bitmap, std::make_unique<control_mapper_bmc_param>(&parameter));
}

// A small knob and, beside it, the parameter's display text through a value field that the group
// owns with the widgets.
CVisualOb* make_normalized_control(generic_parameter& parameter) {
  CMyBmpCtrl* knob = bitmap_control(parameter, "knob_sm");
  knob->SetTabIndex(1);
  auto* field = new ParamMsgMap(&parameter, ParamMsgMap::kValue);
  CVisualOb* text = field->create_default_control();
  CGroup* group = pair_of(knob, text);
  // The field was created here and is not a cell of the group, so it has to be handed over
  // separately.
  group->AddOwnedChild(field, false);
  return group;
}

}  // namespace

int list_width_chars(const std::string& list_spec) {
  std::size_t longest = 0;
  std::string_view rest(list_spec);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    // For the last item find gives npos, the largest size, and min then takes what is left. The
    // spec "Off,Sine=4,On" has items of 3, 6 and 2 characters, so the result is 6; "1,2" has a
    // longest item of 1, which the clamp raises to 2.
    longest = std::max(longest, std::min(comma, rest.size()));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return std::clamp(static_cast<int>(longest), 2, 12);
}

CVisualOb* make_default_control(generic_parameter& parameter) {
  // Tested before the datatype, so that a sequencer field gets its own control whatever datatype
  // it reports. That control is returned directly, without the flag set below.
  if (auto* field = dynamic_cast<parameter_sequencer*>(&parameter)) return make_sequencer_control(*field);
  CVisualOb* made = nullptr;
  switch (parameter.get_datatype()) {
    case kDatatypeList: made = make_list_control(parameter); break;
    case kDatatypeText:
    case kDatatypeDouble:
    case kDatatypeAudio:
    case kDatatypeFloat: made = make_text_control(parameter); break;
    case kDatatypeBool: {
      CMyBmpCtrl* button = bitmap_control(parameter, "button_sm");
      button->SetLatching(true);
      made = button;
      break;
    }
    case kDatatypeNormalized: made = make_normalized_control(parameter); break;
    default: break;  // MIDI has none
  }
  // Null passes through for a datatype without a widget, so callers must be ready for it.
  if (made) made->SetFlags(kVisualOwned, true);
  return made;
}
