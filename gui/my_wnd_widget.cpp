/*
 * Runs a drawn control inside a window that lives only while the widget is shown, and ties its
 * input to the layout's selection and focus. Show creates the window, sets the font and attaches
 * the control, in that order; Hide detaches it first.
 */
#include "gui/my_wnd_widget.h"

#include <charconv>

#include "core/generic_parameter.h"
#include "core/skin_info.h"

int32_t read_decimal(const std::string& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  while (first != last && *first == ' ') ++first;
  if (first != last && *first == '+') ++first;
  // std::from_chars takes neither leading spaces nor a plus sign, so both are skipped above. It
  // stops at the first character that does not fit and leaves 0 on overflow: "+12 dB" gives 12,
  // "99999999999" gives 0.
  int32_t value = 0;
  std::from_chars(first, last, value);
  return value;
}

CMyWndWidget::CMyWndWidget(std::unique_ptr<ui::control> control) : control_(std::move(control)) {}

CMyWndWidget::~CMyWndWidget() { CMyWndWidget::Hide(); }

std::shared_ptr<const skin::font_cache_entry> CMyWndWidget::EditFont() {
  const SkinInfo* skin = GetSkin();
  return skin::get_font_cache(skin ? *skin->FindFontInfo("control_edit") : *SkinInfo::BuiltInFontInfo());
}

void CMyWndWidget::Show() {
  CreateWindowOn(nullptr);
  control_->set_font(EditFont()->font);
  control_->attach(GetCWnd());
  CWndOb::Show();
  OnShown();
}

void CMyWndWidget::Hide() {
  control_->detach();
  CWndOb::Hide();
}

std::string CMyWndWidget::GetCaption() {
  generic_parameter* parameter = GetParameter();
  return parameter ? parameter->get_comment() : std::string();
}

void CMyWndWidget::on_mouse(ui::mouse_event event, uint32_t key_flags, ui::point p) {
  if (event == ui::mouse_event::left_down) SelectOnClick(key_flags);
  control_->mouse(event, key_flags, p);
  if (event == ui::mouse_event::left_up) FinishClickSelect();
}

void CMyWndWidget::on_char(uint32_t character) {
  const uint32_t shift = GetCWnd() ? GetCWnd()->tree().key_flags() & kKeyShift : 0;
  // HandleTabChar returns what is left to type, 0 when nothing is.
  if (const uint32_t left = HandleTabChar(character, shift != 0)) control_->character(left);
}

void CMyWndWidget::on_focus(bool gained) {
  // The focus that came by the window tree (a click, the keyboard) selects as a click does.
  if (gained && GetFocusObject() != this) SelectOnClick(0);
  control_->focus(gained);
}
