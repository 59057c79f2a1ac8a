/*
 * Shows a value from 0 to 100 percent as a frame or handle position of a skin bitmap and turns
 * mouse and key input into new values. Input goes through SetValue to the mapper, while values
 * from the mapper enter by SetValueFromMapper, which does not report them back. Both rest on
 * PositionOf, whose result is kept in position_ and read by Paint. User changes are bracketed by
 * BeginGesture and EndGesture, with pressed_ keeping the pair matched. Most steps need bitmap_,
 * which GetBitmap fetches on first use.
 */
#include "gui/bmp_ctrl.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/anim_bitmap.h"
#include "core/application.h"
#include "core/document.h"
#include "core/generic_parameter.h"
#include "core/skin_info.h"
#include "gui/skin_bitmap_io.h"
#include "gui/skin_folder.h"
#include "platform/ui/keys.h"

// Shared by all these controls on a thread, so it means something only during the drag that set
// it.
thread_local ui::point CMyBmpCtrl::last_mouse_{};

namespace {

constexpr uint32_t kOwnFlags = 0x8E004;

// NaN (from a parameter that holds one) reads as 0, so it never goes back into the document.
float limit_percent(float v) {
  if (!(v > 0.0f)) return 0.0f;
  if (v >= 100.0f) return 100.0f;
  return v;
}

EngineOwner* messages_for(CVisualOb& node) {
  CRavelcordDocBase* document = node.GetDocument();
  return document ? document->GetApp() : nullptr;
}

}  // namespace

CMyBmpCtrl::CMyBmpCtrl(std::string bitmap_name, std::unique_ptr<control_mapper_bmc> mapper)
    : bitmap_name_(std::move(bitmap_name)), mapper_(std::move(mapper)) {
  SetFlags(kOwnFlags, true);
  // The mapper keeps a way back to this control, which owns it.
  if (mapper_) mapper_->SetBitmapControl(this);
}

CMyBmpCtrl::~CMyBmpCtrl() {
  // A control taken away in the middle of a press still closes the host's gesture.
  EndGesture();
}

CAnimBitmap* CMyBmpCtrl::GetBitmap() {
  // A failed lookup is not remembered: the next call tries again.
  if (!bitmap_)
    if (SkinInfo* skin = GetSkin()) bitmap_ = skin::get_bitmap(*skin, bitmap_name_, messages_for(*this));
  return bitmap_;
}

void CMyBmpCtrl::SetValueFromMapper(float v) {
  // Mappers work in fractions, the control in percent: 0.25 becomes 25. Writing value_ directly
  // avoids sending the value back to the mapper.
  value_ = std::isnan(v) ? 0.0f : v * 100.0f;
  UpdatePosition();
}

void CMyBmpCtrl::SetValue(float percent) {
  if (percent == value_) return;
  value_ = percent;
  // A hidden control keeps the value but tells neither the mapper nor the screen.
  if (!HasFlags(kVisualShown)) return;
  // The redraw flag is raised just for this change and put back as it was, since add_display_face
  // sets it for good.
  const bool was_set = HasFlags(kVisualRedrawAtOnce);
  SetFlags(kVisualRedrawAtOnce, true);
  if (mapper_) mapper_->set_value(percent * 0.01f);
  else UpdatePosition();
  if (!was_set) SetFlags(kVisualRedrawAtOnce, false);
}

// The unit of the result depends on the bitmap type: a pixel coordinate for a slider's handle, a
// row offset into the bitmap for a knob, a lit height for a bar graph. HandleArea and Paint must
// read it the same way.
int32_t CMyBmpCtrl::PositionOf(float percent) {
  if (!bitmap_) return 0;
  const CAnimBitmap& b = *bitmap_;
  // Rounds to a whole percent: 49.6 gives 50.
  const int32_t shown = std::isnan(percent) ? 0 : static_cast<int32_t>(std::clamp(percent + 0.5f, 0.0f, 100.0f));
  switch (b.GetType()) {
    case CAnimBitmap::kSlider: {
      const double low = b.GetHandleRangeLow();
      const double high = b.GetHandleRangeHigh();
      // With a range of 10 to 110, 25 percent puts a horizontal handle at 35 and a vertical one at
      // 85.
      const double along = (high - low) * shown * 0.01;
      // A vertical handle is at the top (low) for 100.
      return static_cast<int32_t>(b.GetMouseResponse() != CAnimBitmap::kDragVertical ? low + along : high - along);
    }
    case CAnimBitmap::kKnob: {
      const int32_t last = b.GetFrameCountMinusOne();
      // Rounds to the nearest frame: with last = 10, 37 percent gives (370 + 50) / 100 = frame 4.
      if (anim_factor_ == 0.0f) return (last * shown + 50) / 100 * b.GetFrameHeight();
      // With a factor set, the unrounded value is scaled and shifted, then wrapped by one turn at
      // most; the clamp catches what lies further out.
      float h = (mapper_ ? mapper_->get_value() : value_ * 0.01f) * anim_factor_ + anim_offset_;
      if (std::isnan(h)) h = 0.0f;
      if (h < 0.0f) h += 1.0f;
      if (h > 1.0f) h -= 1.0f;
      h = std::clamp(h, 0.0f, 1.0f);
      int32_t frame = static_cast<int32_t>(h * static_cast<float>(last + 1) + 0.5f);
      // The frames form a circle, so rounding past the last shows the first: with last = 9, h =
      // 0.97 gives 10, hence frame 0.
      if (frame > last) frame = 0;
      return frame * b.GetFrameHeight();
    }
    case CAnimBitmap::kBarGraph: {
      // With 10 segments at 50 percent, 11 * 50 / 100 gives 5 lit. If the range runs from 3 to 6,
      // the height is 5 * 6 + 3 - 1 = 32. The result can fall outside the frame, so Paint clamps
      // it.
      const int32_t lit = (b.GetSegmentCount() + 1) * shown / 100;
      return lit * b.GetHandleRangeHigh() + b.GetHandleRangeLow() - 1;
    }
    default: return 0;
  }
}

ui::rect CMyBmpCtrl::HandleArea(int32_t position) const {
  const doc_rect& h = bitmap_->GetHandleRect();
  const int32_t w = h.right - h.left;
  const int32_t ht = h.bottom - h.top;
  if (bitmap_->GetMouseResponse() != CAnimBitmap::kDragVertical)
    return {position, h.top, position + w, h.top + ht};
  // A handle partly above the top keeps only its visible rows, as in Paint: a height of 20 at -5
  // covers rows 0 to 15.
  if (position < 0) return {h.left, 0, h.left + w, ht + position};
  return {h.left, position, h.left + w, position + ht};
}

void CMyBmpCtrl::UpdatePosition() {
  if (!HasFlags(kVisualShown)) return;
  const int32_t now = PositionOf(value_);
  if (now == position_) return;
  // A slider's handle moved over a groove that stays: only where it was and where it is now
  // changes. Every other kind shows another frame.
  const ui::rect changed = bitmap_ && bitmap_->GetType() == CAnimBitmap::kSlider
                               ? ui::intersect(ui::unite(HandleArea(position_), HandleArea(now)), GetLocalRect())
                               : GetLocalRect();
  // Set before the redraw, because Paint draws from position_; the changed area above still needed
  // the old one.
  position_ = now;
  if (HasFlags(kVisualRedrawAtOnce) && GetParent()) GetParent()->RedrawChildPart(this, changed);
  else InvalidateArea(changed);
}

std::string CMyBmpCtrl::GetCaption() { return mapper_ ? mapper_->get_text() : std::string(); }

// The module's menu opens over its controls too: a command the mapper leaves ("Mute", "Help...")
// goes on to the frame and its module, as from anywhere else in the frame.
void CMyBmpCtrl::OnCommand(int id, int x, int y) {
  if (mapper_ && mapper_->on_command(GetViewType(), id)) return;
  CPaintObject::OnCommand(id, x, y);
}

void CMyBmpCtrl::Show() {
  if (!GetBitmap()) return;  // nothing to show: the control stays hidden
  if (mapper_) SetValueFromMapper(mapper_->get_value());
  // Clicks on a bar graph go to what lies under it.
  SetFlags(kVisualHitThroughChildren, bitmap_->GetType() == CAnimBitmap::kBarGraph);
  CPaintObject::Show();
  // UpdatePosition skips hidden controls, so the value fetched before the base's Show has not
  // moved anything yet.
  position_ = PositionOf(value_);
}

visual_size CMyBmpCtrl::GetMinSize() {
  if (!GetBitmap()) return {20, 20};
  return {bitmap_->GetFrameWidth(), bitmap_->GetFrameHeight()};
}

void CMyBmpCtrl::Paint(ui::canvas& dc) {
  CPaintObject::Paint(dc);
  if (!HasFlags(kVisualShown) || !bitmap_) return;
  const CAnimBitmap& b = *bitmap_;
  const int32_t fw = b.GetFrameWidth();
  const int32_t fh = b.GetFrameHeight();
  switch (b.GetType()) {
    case CAnimBitmap::kSlider: {
      // The groove goes first and the handle is drawn over it.
      skin::draw(b, dc, 0, 0, fw, fh, 0, 0);
      const doc_rect& h = b.GetHandleRect();
      const int32_t w = h.right - h.left;
      const int32_t ht = h.bottom - h.top;
      if (b.GetMouseResponse() != CAnimBitmap::kDragVertical)
        skin::draw(b, dc, position_, h.top, w, ht, h.left, h.top);
      else if (position_ < 0) skin::draw(b, dc, h.left, 0, w, ht + position_, h.left, h.top - position_);
      else skin::draw(b, dc, h.left, position_, w, ht, h.left, h.top);
      return;
    }
    case CAnimBitmap::kKnob: skin::draw(b, dc, 0, 0, fw, fh, 0, position_); return;
    case CAnimBitmap::kBarGraph: {
      // The lit frame lies above the unlit one; the bar grows upward.
      const int32_t lit = std::clamp(position_, 0, fh);
      // With a frame height of 100 and 30 lit, the bottom 30 rows come from row 70 of the lit
      // frame and the top 70 from row 100, where the unlit frame begins.
      if (lit > 0) skin::draw(b, dc, 0, fh - lit, fw, lit, 0, fh - lit);
      if (lit < fh) skin::draw(b, dc, 0, 0, fw, fh - lit, 0, fh);
      return;
    }
    default: return;  // a button bitmap has no drawing of its own
  }
}

void CMyBmpCtrl::BeginGesture() {
  // A second press during a gesture must not announce another edit, as EndGesture announces only
  // one end.
  if (pressed_) return;
  pressed_ = true;
  if (generic_parameter* parameter = mapper_ ? mapper_->edited_parameter() : nullptr)
    parameter->notify_edit_begun();
}

void CMyBmpCtrl::EndGesture() {
  if (!pressed_) return;
  pressed_ = false;
  if (generic_parameter* parameter = mapper_ ? mapper_->edited_parameter() : nullptr)
    parameter->notify_edit_ended();
}

void CMyBmpCtrl::Press() {
  // Comes before the value changes, so that the change falls inside the gesture. Callers make sure
  // that bitmap_ is there.
  BeginGesture();
  switch (bitmap_->GetMouseResponse()) {
    // A latching button flips between 0 and 100; any other goes to 100 and is set back to 0 on
    // release.
    case CAnimBitmap::kClick: SetValue(latching_ ? (value_ != 0.0f ? 0.0f : 100.0f) : 100.0f); break;
    case CAnimBitmap::kClickSteps: StepToNextFrame(); break;
    default: break;
  }
}

void CMyBmpCtrl::StepToNextFrame() {
  const int32_t last = bitmap_->GetFrameCountMinusOne();
  // A single frame has nothing to step to, and last is a divisor below.
  if (last < 1) return;
  const int32_t before = static_cast<int32_t>(value_);
  const int32_t position_before = position_;
  // A frame whose value shows the frame already shown is passed over; one round at most.
  for (int32_t round = 0; round <= last; ++round) {
    const int32_t from = std::clamp(static_cast<int32_t>(value_), 0, 100);
    // Rounding finds the current frame even from a truncated percent: with last = 3, 33 is frame
    // 1, so the next is 2 and the value 66. From 100 it goes round to frame 0.
    int32_t frame = (from * last + 50) / 100 + 1;
    if (frame > last) frame = 0;
    const int32_t next = frame * 100 / last;
    SetValue(static_cast<float>(next));
    // Stops once the picture has changed, or when the steps have come back to the starting value.
    if (next == before || position_ != position_before) return;
  }
}

void CMyBmpCtrl::HandleLButtonDown(uint32_t key_flags, int x, int y) {
  if (GetBitmap() && !HasFlags(kVisualReadOnly)) {
    CaptureMouse();
    switch (bitmap_->GetMouseResponse()) {
      case CAnimBitmap::kClick:
      case CAnimBitmap::kClickSteps: Press(); break;
      default:
        BeginGesture();
        last_mouse_ = {x, y};
        // Each drag starts undecided between turning and dragging.
        rotary_mix_ = 0.0f;
        break;
    }
  }
  CPaintObject::HandleLButtonDown(key_flags, x, y);
}

// Works out the value from the movement since last_mouse_, which the caller must update after each
// move.
float CMyBmpCtrl::DragValue(uint32_t key_flags, int x, int y) {
  const int dx = x - last_mouse_.x;
  const int dy = y - last_mouse_.y;
  const int response = bitmap_->GetMouseResponse();
  if (response == CAnimBitmap::kDragVertical || response == CAnimBitmap::kDragHorizontal) {
    const float step = ((key_flags | HeldKeys()) & kKeyControl) ? kFineDragStep : kDragStep;
    // Screen y grows downward, so moving up has to raise the value.
    return limit_percent(response == CAnimBitmap::kDragVertical ? value_ - step * static_cast<float>(dy)
                                                                : value_ + step * static_cast<float>(dx));
  }
  // Rotary: circling the knob turns it; a vertical movement near its vertical centre line drags it.
  const ui::rect r = GetLocalRect();
  const int w = r.width();
  const int h = r.height();
  const double mx = r.left + w / 2;
  const double my = r.top + h / 2;
  const double px = x - mx, py = y - my;
  const double qx = last_mouse_.x - mx, qy = last_mouse_.y - my;
  // Turning counts for less near the centre, where tiny movements make large angles: on a 40 by 40
  // knob, 10 pixels to the side gives 0.25.
  const double reach = std::min(1.0, 2.0 * (std::fabs(px) + std::fabs(py)) / std::max(1, w + h));
  double a = std::atan2(py, px) - std::atan2(qy, qx);
  // Brings a crossing of the left side back to the short way round: from 3.1 to -3.1 is -6.2,
  // which becomes about +0.08.
  if (a > std::numbers::pi) a -= 2 * std::numbers::pi;
  else if (a < -std::numbers::pi) a += 2 * std::numbers::pi;
  const double turned = a * reach * 20.0;
  // Weight of the vertical movement: 1 on the vertical centre line, 0 at the left and right edges.
  const double k = std::max(0.0, 1.0 - 2.0 * std::fabs(px) / std::max(1, w));
  // A running mix between -1 and 1 keeps the mode from flickering. From near 1, moves that look
  // like dragging give about 0.5, 0.125 and -0.16, so the third one switches over.
  rotary_mix_ = std::fabs(dy * k) < std::fabs(turned) ? 0.75f * rotary_mix_ + 0.25f : 0.75f * rotary_mix_ - 0.25f;
  return limit_percent(rotary_mix_ > 0.0f ? static_cast<float>(value_ + turned) : value_ - static_cast<float>(dy));
}

void CMyBmpCtrl::HandleMouseMove(uint32_t key_flags, int x, int y) {
  // The base's move drags the layout; a press of the control's own drags only its value.
  if (!pressed_ || GetCaptureObject() != this || !bitmap_) {
    CPaintObject::HandleMouseMove(key_flags, x, y);
    return;
  }
  const int response = bitmap_->GetMouseResponse();
  if (response == CAnimBitmap::kDragVertical || response == CAnimBitmap::kDragHorizontal ||
      response == CAnimBitmap::kRotary)
    SetValue(DragValue(key_flags, x, y));
  // Each move is measured from the one before, not from the press.
  last_mouse_ = {x, y};
}

void CMyBmpCtrl::HandleLButtonUp(uint32_t key_flags, int x, int y) {
  if (pressed_) {
    ReleaseMouse();
    // The return to 0 must come before EndGesture so that it belongs to the same edit.
    if (bitmap_ && bitmap_->GetMouseResponse() == CAnimBitmap::kClick && !latching_) SetValue(0.0f);
    EndGesture();
  }
  CPaintObject::HandleLButtonUp(key_flags, x, y);
}

void CMyBmpCtrl::StepBy(float percent) {
  const float next = limit_percent(value_ + percent);
  // At either end of the range nothing changes, so no empty gesture is sent.
  if (next == value_) return;
  BeginGesture();
  SetValue(next);
  EndGesture();
}

void CMyBmpCtrl::HandleKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
  // A read-only control (an LED of a list's stack) is changed by nothing the user does here.
  if (GetBitmap() && !HasFlags(kVisualReadOnly)) {
    const int response = bitmap_->GetMouseResponse();
    const bool up = key == ui::keys::kUp || key == ui::keys::kRight;
    const bool down = key == ui::keys::kDown || key == ui::keys::kLeft;
    if (response == CAnimBitmap::kDragVertical || response == CAnimBitmap::kDragHorizontal ||
        response == CAnimBitmap::kRotary) {
      if (up) StepBy(1.0f);
      else if (down) StepBy(-1.0f);
    } else if (response == CAnimBitmap::kClick && key == ui::keys::kSpace && !pressed_) {
      // Key repeat is kept out by pressed_; otherwise a held Space would keep flipping a latching
      // button.
      Press();
    }
  }
  CPaintObject::HandleKeyDown(key, repeat, flags);
}

void CMyBmpCtrl::HandleKeyUp(uint32_t key, uint32_t repeat, uint32_t flags) {
  // Ends the press that Space began, in the same order as the mouse release.
  if (key == ui::keys::kSpace && bitmap_ && bitmap_->GetMouseResponse() == CAnimBitmap::kClick && pressed_) {
    if (!latching_) SetValue(0.0f);
    EndGesture();
  }
  CPaintObject::HandleKeyUp(key, repeat, flags);
}

CMyBmpCtrl* add_display_face(CVisualOb& frame, generic_parameter* parameter, std::string bitmap_name) {
  auto* face = new CMyBmpCtrl(std::move(bitmap_name), std::make_unique<control_mapper_bmc_param>(parameter));
  // Read-only makes the mouse and key handlers leave the value alone; values from the mapper are
  // still shown.
  face->SetFlags(kVisualRedrawAtOnce | kVisualReadOnly, true);
  frame.AddOwnedChild(face, false);
  return face;
}
