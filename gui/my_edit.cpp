/*
 * Moves text between an edit box and its parameter, and lets an up-down step the number in that
 * box. Typing only sets a modified flag; Enter, loss of focus or hiding commits the text, and
 * Escape brings the parameter's text back. The up-down has no path of its own to the parameter: it
 * writes its position into the buddy and makes the buddy commit. Each of the two holds a plain
 * pointer to the other, which the destructors clear.
 */
#include "gui/my_edit.h"

#include <algorithm>

#include "core/generic_parameter.h"

// --- CMyEdit ---

CMyEdit::CMyEdit(int datatype, int width_chars)
    : CMyWndWidget(std::make_unique<ui::edit_box>()), width_chars_(width_chars), datatype_(datatype) {
  edit_ = static_cast<ui::edit_box*>(&GetControl());
  SetFlags(datatype == kDatatypeText ? kVisualStretchWidth : kVisualCentred, true);
  edit_->on_change = [this] { modified_ = true; };
  edit_->on_enter = [this] { CommitIfModified(); };
  edit_->on_escape = [this] { Revert(); };
  edit_->on_focus = [this](bool gained) {
    if (!gained) CommitIfModified();
  };
  // Arrow keys go through the up-down, so they step and commit just as its own arrows do.
  edit_->on_arrow = [this](int direction) {
    if (spin_) spin_->Step(direction);
  };
}

CMyEdit::~CMyEdit() {
  // Commits pending text while the members still exist.
  CMyEdit::Hide();
  // Either of the pair may be destroyed first; the survivor must not keep a pointer to the other.
  if (spin_) spin_->buddy_ = nullptr;
}

void CMyEdit::SetParameter(generic_parameter* parameter) {
  if (parameter) {
    datatype_ = parameter->get_datatype();
    SetFlags(kVisualTooltip, true);
    edit_->set_read_only(!parameter->is_editable());
  }
  CMyWndWidget::SetParameter(parameter);
}

void CMyEdit::OnValueChanged() {
  if (generic_parameter* parameter = GetParameter()) edit_->set_text(parameter->get_text());
  // Cleared last, so that a change reported by set_text itself does not count as typing.
  modified_ = false;
}

void CMyEdit::OnEnableChanged() {
  if (generic_parameter* parameter = GetParameter()) edit_->set_read_only(!parameter->is_editable());
}

void CMyEdit::Hide() {
  CommitIfModified();
  CMyWndWidget::Hide();
}

visual_size CMyEdit::GetMinSize() {
  const auto font = EditFont();
  // A width of 0 or more is taken as given; a negative one means 6 characters for text and 4 for
  // other datatypes.
  const int chars = width_chars_ >= 0 ? width_chars_ : datatype_ == kDatatypeText ? 6 : 4;
  return {chars * font->average_width + 2, font->height};
}

void CMyEdit::CommitText() {
  // Cleared first, so that a commit set off while the parameter takes the text finds nothing
  // pending.
  modified_ = false;
  generic_parameter* parameter = GetParameter();
  if (!parameter) return;
  const std::string& text = edit_->text();
  // substr makes a copy, so the argument stays intact if the parameter's change refreshes the edit
  // box during the call.
  parameter->set_text(text.substr(0, std::min(text.size(), kMaxText)));
}

void CMyEdit::CommitIfModified() {
  if (modified_) CommitText();
}

void CMyEdit::Revert() {
  if (GetParameter()) OnValueChanged();
  modified_ = false;
}

// --- CMySpinButtonCtrl ---

CMySpinButtonCtrl::CMySpinButtonCtrl(CMyEdit* buddy)
    : CMyWndWidget(std::make_unique<ui::up_down>()), buddy_(buddy) {
  spin_ = static_cast<ui::up_down*>(&GetControl());
  if (buddy_) buddy_->spin_ = this;
  SetRangeFromParameter();
  // Stepping starts from what the box shows, so a number typed but not yet committed counts.
  spin_->buddy_value = [this] { return buddy_ ? read_decimal(buddy_->GetWindowText()) : spin_->position(); };
  spin_->on_scroll = [this](int32_t position) {
    if (!buddy_) return;
    buddy_->SetWindowText(std::to_string(position));
    // Commits without asking the modified flag, which tells of typing and need not be set by text
    // written from code.
    buddy_->CommitText();
  };
}

CMySpinButtonCtrl::~CMySpinButtonCtrl() {
  CMySpinButtonCtrl::Hide();
  if (buddy_) buddy_->spin_ = nullptr;
}

void CMySpinButtonCtrl::SetRangeFromParameter() {
  if (generic_parameter* parameter = GetParameter()) {
    spin_->set_range(parameter->get_min(), parameter->get_max());
    return;
  }
  spin_->set_range(1, 128);
  spin_->set_position(1);
}

void CMySpinButtonCtrl::SetParameter(generic_parameter* parameter) {
  CMyWndWidget::SetParameter(parameter);
  // The limits go in before the position, so that the new value is not set against the old range.
  SetRangeFromParameter();
  OnValueChanged();
  OnEnableChanged();
}

void CMySpinButtonCtrl::OnValueChanged() {
  if (generic_parameter* parameter = GetParameter()) spin_->set_position(read_decimal(parameter->get_text()));
}

void CMySpinButtonCtrl::OnEnableChanged() {
  if (generic_parameter* parameter = GetParameter()) spin_->set_enabled(parameter->is_editable());
}

visual_size CMySpinButtonCtrl::GetMinSize() {
  const auto font = EditFont();
  return {std::max(font->average_width, 18), std::max(font->height, 20)};
}
