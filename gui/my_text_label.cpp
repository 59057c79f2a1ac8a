/*
 * Paints a line of text in a skin font and builds a button on top of it. Setters store a value and
 * invalidate, and Paint reads it all back later; a parameter's change arrives through
 * OnValueChanged as new text for the label and as a new colour for the button. Mouse and space key
 * share one held flag, so that each Release follows a Press. The button writes only to the
 * parameter and the mapper; its colour follows from the value.
 */
#include "gui/my_text_label.h"

#include "core/generic_parameter.h"
#include "core/skin_font_info.h"
#include "core/skin_info.h"
#include "gui/bmp_ctrl.h"
#include "gui/skin_font.h"
#include "platform/ui/common_controls.h"

namespace {

const SkinFontInfo& category_of(const SkinInfo* skin, const std::string& category) {
  // Without a skin the built-in font entry serves, so size and colour can be asked for at any
  // time.
  return skin ? *skin->FindFontInfo(category) : *SkinInfo::BuiltInFontInfo();
}

}  // namespace

// --- CMyTextLabel ---

CMyTextLabel::CMyTextLabel(std::string text, ui::rect r, bool transparent) : text_(std::move(text)) {
  SetFlags(kVisualStretchWidth | kVisualHitThroughChildren, true);
  SetRectTo(r);
  if (transparent) style_ |= kStyleTransparent;
}

void CMyTextLabel::SetText(const std::string& text) {
  text_ = text;
  Invalidate();
}

void CMyTextLabel::SetTextColour(int32_t colour) {
  text_colour_ = colour;
  Invalidate();
}

void CMyTextLabel::SetBackColour(int32_t colour) {
  back_colour_ = colour;
  Invalidate();
}

void CMyTextLabel::SetFontCategory(const std::string& category) {
  font_category_ = category;
  Invalidate();
}

void CMyTextLabel::SetStyle(uint32_t bit, bool on) {
  style_ = on ? style_ | bit : style_ & ~bit;
  Invalidate();
}

void CMyTextLabel::Show() {
  // The default doubles as the mark for "not set": another colour chosen before showing is kept.
  if (text_colour_ == kDefaultTextColour) text_colour_ = category_of(GetSkin(), font_category_).GetColour();
  CPaintObject::Show();
}

void CMyTextLabel::Paint(ui::canvas& dc) {
  skin::font_selector selector(GetSkin(), dc, font_category_, ui::align_left | ui::align_top);
  dc.set_text_colour(skin::colour_of(text_colour_));
  const ui::rect r = GetLocalRect();
  if (!(style_ & kStyleTransparent)) dc.fill_rect(r, skin::colour_of(back_colour_));
  // Measured only after the selector has put the label's font on the canvas, or the alignment
  // would use another font's widths.
  const int32_t width = dc.text_extent(text_).width;
  // Centring wins when both bits are set. In a rectangle 100 wide, a text of 40 starts at 30
  // centred and at 60 right-aligned; a centred text wider than the rectangle gets a negative start
  // and overhangs both sides.
  const int32_t x = style_ & kStyleCentred        ? (r.width() - width) / 2
                    : style_ & kStyleRightAligned ? r.width() - width
                                                  : 0;
  dc.text_out(x, 0, text_);
  // Restored before the base class paints, so that it does not draw with the label's font.
  selector.restore();
  CPaintObject::Paint(dc);
}

visual_size CMyTextLabel::GetMinSize() {
  const auto font = skin::get_font_cache(category_of(GetSkin(), font_category_));
  // An empty label keeps one line's height.
  const ui::size extent = ui::measure_text(font->font, text_.empty() ? std::string(" ") : text_);
  return {extent.width, extent.height};
}

void CMyTextLabel::OnNotify(Notifier* source, int code, intptr_t data) {
  if (code == kNotifyTitleChanged && data) {
    // The data is the address of the sender's string; SetText copies it, so it need only live for
    // this call.
    SetText(*reinterpret_cast<const std::string*>(data));
    return;
  }
  CPaintObject::OnNotify(source, code, data);
}

void CMyTextLabel::OnValueChanged() {
  if (generic_parameter* parameter = GetParameter()) SetText(parameter->get_display_text());
}

// --- CMyTextButton ---

CMyTextButton::CMyTextButton(std::string text, ui::rect r, int32_t off_colour, int32_t on_colour, bool latching,
                             std::unique_ptr<control_mapper_bmc> mapper)
    : CMyTextLabel(std::move(text), r),
      mapper_(std::move(mapper)),
      off_colour_(off_colour),
      on_colour_(on_colour),
      latching_(latching) {
  if (mapper_) mapper_->SetOwner(this);
  // The label's constructor turned this on; a button has to take the mouse itself.
  SetFlags(kVisualHitThroughChildren, false);
  SetTextColour(off_colour_);
}

void CMyTextButton::OnValueChanged() {
  // Exactly 0.5 still shows the "off" colour.
  if (generic_parameter* parameter = GetParameter())
    SetTextColour(parameter->get_normalized() > 0.5f ? on_colour_ : off_colour_);
}

void CMyTextButton::Press() {
  if (generic_parameter* parameter = GetParameter()) {
    // Any value but 0 counts as on here: 0.3 goes to 0, and 0 goes to 1.
    if (latching_) parameter->set_normalized(parameter->get_normalized() != 0.0f ? 0.0f : 1.0f);
    else parameter->set_normalized(1.0f);
  }
  if (mapper_) mapper_->set_value(1.0f);
}

void CMyTextButton::Release() {
  // A latching button did its work on the press, and its value has to outlast the release.
  if (latching_) return;
  if (generic_parameter* parameter = GetParameter()) parameter->set_normalized(0.0f);
  if (mapper_) mapper_->set_value(0.0f);
}

void CMyTextButton::OnCommand(int id, int x, int y) {
  // The mapper gets the first look at a menu command; the label sees only what it turns down.
  if (mapper_ && mapper_->on_command(GetViewType(), id)) return;
  CMyTextLabel::OnCommand(id, x, y);
}

void CMyTextButton::HandleLButtonDown(uint32_t key_flags, int x, int y) {
  SelectOnClick(key_flags);
  // A read-only button can still be selected by a click. The held flag stays false, so the
  // button-up writes nothing either.
  if (HasFlags(kVisualReadOnly)) return;
  // With the mouse captured, the button-up arrives even when the pointer has left the button.
  CaptureMouse();
  held_ = true;
  Press();
}

void CMyTextButton::HandleLButtonUp(uint32_t, int, int) {
  // These two run before the held test, because the button-down starts the selection for a
  // read-only button as well.
  ReleaseMouse();
  FinishClickSelect();
  if (!held_) return;
  held_ = false;
  Release();
}

void CMyTextButton::HandleKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
  if (key != ui::keys::kSpace) {
    CMyTextLabel::HandleKeyDown(key, repeat, flags);
    return;
  }
  // The keyboard repeats a held key: the press counts once.
  if (held_) return;
  held_ = true;
  Press();
}

void CMyTextButton::HandleKeyUp(uint32_t key, uint32_t repeat, uint32_t flags) {
  if (key != ui::keys::kSpace) {
    CMyTextLabel::HandleKeyUp(key, repeat, flags);
    return;
  }
  // A key-up without its press, as when the focus arrives with the space key already down, must
  // not write a 0.
  if (!held_) return;
  held_ = false;
  Release();
}
