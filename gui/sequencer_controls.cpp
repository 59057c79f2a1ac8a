/*
 * Builds the widget for one sequencer field and binds it to that field. The entry point chooses by
 * the field's kind: drum steps and drum rows are built directly, while plain fields go on to a
 * second choice by index. Each path ends in a new object or null, and the outermost widget is
 * marked as owned just before it is returned.
 */
#include "gui/sequencer_controls.h"

#include <memory>

#include "core/parameter_sequencer.h"
#include "gui/bmp_ctrl.h"
#include "gui/control_mapper.h"
#include "gui/group.h"
#include "gui/my_combobox.h"
#include "gui/my_edit.h"
#include "gui/my_text_label.h"

namespace {

// The colour of a drum row's name, and of the row being edited.
constexpr int32_t kRowColour = 0x1E1EFF;
constexpr int32_t kRowEditedColour = 0xFFFFFF;

// The control takes over the mapper through the unique_ptr, while the field is passed only by
// address and stays the caller's.
CMyBmpCtrl* step_bitmap_control(parameter_sequencer& field, const char* bitmap, bool latching) {
  auto* control = new CMyBmpCtrl(bitmap, std::make_unique<control_mapper_bmc_param>(&field));
  control->SetLatching(latching);
  return control;
}

CMyEdit* edit_box(parameter_sequencer& field, int width_chars) {
  auto* edit = new CMyEdit(field.get_datatype(), width_chars);
  edit->SetParameter(&field);
  return edit;
}

CVisualOb* make_field_control(parameter_sequencer& field) {
  switch (field.index()) {
    case parameter_sequencer::kStepNum:
    case parameter_sequencer::kBar:
    case parameter_sequencer::kPattern: {
      CMyEdit* edit = edit_box(field, 3);
      edit->SetTabIndex(1);
      // The edit box and the spin button are marked as owned here because make_sequencer_control
      // marks only the group that is returned. Both are bound to the same field.
      edit->SetFlags(kVisualOwned | kVisualStretchWidth, true);
      auto* spin = new CMySpinButtonCtrl(edit);
      spin->SetParameter(&field);
      spin->SetFlags(kVisualOwned, true);
      auto* group = new CGroup;
      group->AddCell(edit, 0, 0);
      group->AddCell(spin, 0, 1);
      group->SetFlags(kVisualStretchWidth, true);
      return group;
    }
    case parameter_sequencer::kBpm: return edit_box(field, 5);
    case parameter_sequencer::kStepCount:
    case parameter_sequencer::kNote:
    case parameter_sequencer::kVelocity:
    case parameter_sequencer::kModulation: return edit_box(field, 4);
    case parameter_sequencer::kMode: {
      auto* list = new CMyCombobox;
      list->SetOption(8);
      list->SetParameter(&field);
      return list;
    }
    case parameter_sequencer::kBeat: {
      CMyBmpCtrl* light = step_bitmap_control(field, "led", false);
      // The light only shows the beat: a click changes nothing.
      light->SetFlags(kVisualReadOnly, true);
      return light;
    }
    case parameter_sequencer::kSlide: return step_bitmap_control(field, "button_sm", true);
    default: return nullptr;
  }
}

}  // namespace

CVisualOb* make_sequencer_control(parameter_sequencer& field) {
  CVisualOb* made = nullptr;
  switch (field.kind()) {
    case parameter_sequencer::kDrumStep: made = step_bitmap_control(field, "button", true); break;
    case parameter_sequencer::kDrumRow: {
      auto* row = new CMyTextButton(field.get_label(), {0, 0, 10, 10}, kRowColour, kRowEditedColour, true,
                                    std::make_unique<control_mapper_bmc_param>(&field));
      row->SetParameter(&field);
      made = row;
      break;
    }
    case parameter_sequencer::kField: made = make_field_control(field); break;
    default: break;
  }
  // A field whose kind or index has no case arrives here as null and is returned as null, so
  // callers must be ready for it.
  if (made) made->SetFlags(kVisualOwned, true);
  return made;
}
