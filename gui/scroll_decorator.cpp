/*
 * Shows a large visual through a smaller window by keeping a scroll position and drawing the
 * content shifted by it. UpdateScrollBars measures content against frame and derives each bar's
 * range; bars, wheel, thumb and auto-scroll then work out a new position within that range and
 * pass it to SetScrollPos, which moves child windows, repaints and tells the content. Mouse input
 * goes either to a bar or to the content, depending on where the press fell and who holds the
 * capture. The bars have no state beyond bars_, position_ and thumb_drag_, so painting and hit
 * testing both start from TrackOf and ThumbOf.
 */
#include "gui/scroll_decorator.h"

#include <algorithm>

#include "core/application.h"
#include "core/document.h"

namespace {

constexpr uint32_t kSpace = ' ';

}  // namespace

ScrollDecorator::ScrollDecorator() { SetFlags(kVisualStretchWidth | kVisualOwned | kVisualStretchHeight, true); }

// Hide stops the timer and drops a thumb drag while the members are still there; the qualified
// name shows that no override of a derived class runs at this point.
ScrollDecorator::~ScrollDecorator() { ScrollDecorator::Hide(); }

ui::rect ScrollDecorator::ContentArea() {
  ui::rect area = GetLocalRect();
  // The lower bound keeps the area from turning inside out in a frame thinner than a bar.
  if (bars_[kVertical].shown) area.right = std::max(area.left, area.right - kBarSize);
  if (bars_[kHorizontal].shown) area.bottom = std::max(area.top, area.bottom - kBarSize);
  return area;
}

visual_size ScrollDecorator::ContentSize() {
  if (!content_) return {};
  // The two special modes hold only while nothing is scrolled; after that the minimum size counts,
  // so the measured size can change with the position alone.
  const bool at_origin = position_.x == 0 && position_.y == 0;
  if (size_mode_ == kSizeChildren && at_origin && !ContentEditMode()) return content_->ChildrenExtent();
  if (size_mode_ == kSizeFrame && at_origin) {
    const ui::rect own = GetRect();
    return {own.width(), own.height()};
  }
  return content_->GetMinSize();
}

void ScrollDecorator::UpdateScrollBars() {
  const ui::rect own = GetRect();
  int32_t w = own.width();
  int32_t h = own.height();
  const visual_size size = ContentSize();
  if (size.cx > w || size.cy > h) {
    const bool horizontal = size.cx > w + kBarSize;
    const bool vertical = size.cy > h + kBarSize;
    if (horizontal) h -= kBarSize;
    if (vertical) w -= kBarSize;
  }
  // For a frame of 200 by 100 and content of 150 by 300, the vertical bar takes 16 from the width
  // and the overflows are -34 and 200. The horizontal bar is reset; the vertical one gets page 50
  // and maximum 250, hence a limit of 201.
  const int32_t overflow[2] = {size.cx - w, size.cy - h};
  for (int bar = kHorizontal; bar <= kVertical; ++bar) {
    bar_state& b = bars_[bar];
    if (overflow[bar] <= 0) {
      b = {};
      continue;
    }
    b.page = overflow[bar] / 4;
    b.maximum = overflow[bar] + overflow[bar] / 4;
    b.shown = true;
  }
  // A range that shrank takes the position back with it.
  SetScrollPos(std::clamp(position_.x, 0, bars_[kHorizontal].limit()),
               std::clamp(position_.y, 0, bars_[kVertical].limit()));
  if (GetCWnd()) GetCWnd()->tree().invalidate(GetCWnd());
}

void ScrollDecorator::SetScrollPos(int32_t x, int32_t y) {
  const ui::point old = position_;
  // The position is stored even without content or a window, so it is in force when they come. It
  // must be set before the painting below, because on_paint shifts the content by it.
  position_ = {x, y};
  if (!content_ || (old.x == x && old.y == y) || !GetCWnd()) return;
  // The windows of window-backed nodes in the content scroll with it.
  content_->OffsetWindows(old.x - x, old.y - y);
  ui::window* window = GetCWnd();
  window->tree().invalidate(window);
  if (ui::canvas* screen = window->tree().screen())
    window->tree().paint_now(window, window->client_rect(), *screen);
  content_->OnNotify(nullptr, kNotifyScrollOrigin, reinterpret_cast<intptr_t>(&position_));
}

void ScrollDecorator::OnScroll(Bar bar, int code, int32_t thumb_position) {
  const bar_state& b = bars_[bar];
  const int32_t limit = b.limit();
  const int32_t current = bar == kHorizontal ? position_.x : position_.y;
  int32_t step = 0;
  switch (code) {
    case kLineUp: step = -kLineStep; break;
    case kLineDown: step = kLineStep; break;
    // A page step is one less than the page: with maximum 250 and limit 201 it is 49 pixels.
    case kPageUp: step = -(b.maximum - limit); break;
    case kPageDown: step = b.maximum - limit; break;
    case kThumbTrack: step = thumb_position - current; break;
    // kThumbPosition ends here too; a dragged thumb reports its moves as kThumbTrack.
    default: return;
  }
  // Clamping the target and subtracting the position again leaves the step that is really
  // possible, so a command at the end of the range costs no repaint.
  step = std::clamp(current + step, 0, std::max(limit, 0)) - current;
  if (step == 0) return;
  if (bar == kHorizontal) SetScrollPos(current + step, position_.y);
  else SetScrollPos(position_.x, current + step);
}

void ScrollDecorator::OnMouseWheel(int32_t delta) {
  const int32_t current = position_.y;
  // The wheel stops one short of the limit the bars use, at 200 for a limit of 201. A hidden bar
  // has limit 0, and the max keeps the bounds in order for clamp.
  const int32_t step = std::clamp(current - delta, 0, std::max(bars_[kVertical].limit() - 1, 0)) - current;
  if (step != 0) SetScrollPos(position_.x, current + step);
}

ui::point ScrollDecorator::AutoScroll(ui::point) {
  if (!auto_scroll_armed_) return {};
  // Each timer tick pays for one step, so the speed depends on the timer and not on how often the
  // mouse moves.
  auto_scroll_armed_ = false;
  // The client area of a window with scroll bars ends at the bars.
  const ui::rect client = ContentArea();
  const ui::point old = position_;
  ui::point next = old;
  const auto step = [](int32_t at, int32_t pos, int32_t extent, int32_t limit) {
    if (at < kAutoScrollMargin) return std::max(pos - kLineStep, 0);
    // The outer max keeps a position already past the limit from jumping back. With limit 201, 195
    // goes to 201 and not to 205.
    if (at > extent - kAutoScrollMargin) return std::max(std::min(pos + kLineStep, limit), pos);
    return pos;
  };
  next.x = step(last_mouse_.x, old.x, client.width(), bars_[kHorizontal].limit());
  next.y = step(last_mouse_.y, old.y, client.height(), bars_[kVertical].limit());
  if (next.x != old.x || next.y != old.y) SetScrollPos(next.x, next.y);
  // The result is how far the content moved on screen, negative when scrolling right or down.
  return {old.x - next.x, old.y - next.y};
}

void ScrollDecorator::Show() {
  CreateWindowOn(nullptr);
  CWndOb::Show();
  UpdateScrollBars();
}

void ScrollDecorator::Hide() {
  // Killing the timer needs the window, so it comes before the base class hides it.
  StopTimer();
  thumb_drag_ = {};
  CWndOb::Hide();
}

void ScrollDecorator::SetRect(ui::rect& r) {
  if (content_) {
    const visual_size min = content_->GetMinSize();
    // The content lies at 0,0 in its minimum size whatever the scroll position; only drawing and
    // hit testing add the shift. The bars come last because they compare both sizes.
    content_->SetRectTo({0, 0, min.cx, min.cy});
  }
  CWndOb::SetRect(r);
  UpdateScrollBars();
}

visual_size ScrollDecorator::GetMinSize() {
  if (size_mode_ != kSizePropertyPage || !content_) return {kBarSize, kBarSize};
  int view_w = 1000;
  int view_h = 1000;
  CRavelcordDocBase* document = GetDocument();
  if (document && document->GetApp()) document->GetApp()->GetDefaultViewSize(view_w, view_h);
  const visual_size content = content_->GetMinSize();
  visual_size size{std::min(content.cx, view_w), std::min(content.cy, view_h)};
  // A side that was cut needs a bar, which takes its room from the other side: content of 1200 by
  // 600 in a view of 1000 by 1000 gives 1000 by 616.
  if (size.cx < content.cx) size.cy += kBarSize;
  if (size.cy < content.cy) size.cx += kBarSize;
  return size;
}

bool ScrollDecorator::ContentEditMode() { return content_ ? content_->IsEditMode() : IsEditMode(); }

bool ScrollDecorator::HoldsCapture() { return GetCWnd() && GetCWnd()->tree().capture() == GetCWnd(); }

void ScrollDecorator::StopTimer() {
  if (timer_ && GetCWnd()) GetCWnd()->tree().kill_timer(GetCWnd(), static_cast<int32_t>(timer_));
  timer_ = 0;
}

void ScrollDecorator::on_paint(ui::canvas& dc) {
  const ui::rect area = ContentArea();
  const ui::rect clip = dc.clip_box();
  // The area is in window coordinates, so clipping comes before the origin moves. Origin and clip
  // are both put back before the bars are drawn, or they would scroll along and be cut away.
  dc.intersect_clip(area);
  dc.offset_origin(-position_.x, -position_.y);
  DrawChildren(dc);
  dc.offset_origin(position_.x, position_.y);
  dc.set_clip(clip);
  PaintBar(dc, kHorizontal);
  PaintBar(dc, kVertical);
}

ui::rect ScrollDecorator::TrackOf(Bar bar) {
  const ui::rect area = ContentArea();
  return bar == kHorizontal ? ui::rect{area.left, area.bottom, area.right, area.bottom + kBarSize}
                            : ui::rect{area.right, area.top, area.right + kBarSize, area.bottom};
}

ScrollDecorator::thumb_span ScrollDecorator::ThumbOf(Bar bar) {
  // The thumb covers the page's share of the track between the two arrow squares.
  const bar_state& b = bars_[bar];
  const ui::rect track = TrackOf(bar);
  const int32_t length = (bar == kHorizontal ? track.width() : track.height()) - 2 * kBarSize;
  if (length <= 0 || b.maximum <= 0) return {kBarSize, kBarSize};
  // A track of 100 leaves 68 between the arrows; page 50 of maximum 250 makes a thumb of 68 * 50 /
  // 251 = 13. It starts at 16 for position 0 and at 71 for the limit 201, ending at 84 where the
  // arrow begins. The products are taken in 64 bits so that large contents don't overflow.
  const int32_t size = std::clamp<int32_t>(
      static_cast<int32_t>(int64_t{length} * std::max(b.page, 1) / (b.maximum + 1)), kBarSize / 2, length);
  const int32_t pos = bar == kHorizontal ? position_.x : position_.y;
  const int32_t limit = b.limit();
  const int32_t at = kBarSize + (limit > 0 ? static_cast<int32_t>(int64_t{length - size} * pos / limit) : 0);
  return {at, at + size};
}

void ScrollDecorator::PaintBar(ui::canvas& dc, Bar bar) {
  if (!bars_[bar].shown) return;
  const ui::rect track = TrackOf(bar);
  dc.fill_rect(track, kTrackColour);
  const thumb_span thumb = ThumbOf(bar);
  if (thumb.end <= thumb.begin) return;
  if (bar == kHorizontal)
    dc.fill_rect({track.left + thumb.begin, track.top + 2, track.left + thumb.end, track.bottom - 2},
                 kThumbColour);
  else
    dc.fill_rect({track.left + 2, track.top + thumb.begin, track.right - 2, track.top + thumb.end}, kThumbColour);
}

void ScrollDecorator::PressBar(Bar bar, ui::point p) {
  const ui::rect track = TrackOf(bar);
  const int32_t along = bar == kHorizontal ? p.x - track.left : p.y - track.top;
  const int32_t length = bar == kHorizontal ? track.width() : track.height();
  const thumb_span thumb = ThumbOf(bar);
  // The arrows are tested first, so they still work on a track too short for a thumb.
  if (along < kBarSize) OnScroll(bar, kLineUp, 0);
  else if (along >= length - kBarSize) OnScroll(bar, kLineDown, 0);
  else if (along < thumb.begin) OnScroll(bar, kPageUp, 0);
  else if (along >= thumb.end) OnScroll(bar, kPageDown, 0);
  else if (GetCWnd()) {
    // On the thumb: it follows the mouse until the button comes up.
    thumb_drag_ = {bar, along - thumb.begin};
    // With the capture, moves and the release reach this window even when the mouse leaves it.
    GetCWnd()->tree().set_capture(GetCWnd());
  }
}

void ScrollDecorator::DragThumb(ui::point p) {
  const Bar bar = thumb_drag_.bar;
  const ui::rect track = TrackOf(bar);
  const thumb_span thumb = ThumbOf(bar);
  const int32_t travel =
      (bar == kHorizontal ? track.width() : track.height()) - 2 * kBarSize - (thumb.end - thumb.begin);
  const int32_t limit = bars_[bar].limit();
  if (travel <= 0 || limit <= 0) return;
  const int32_t at = (bar == kHorizontal ? p.x - track.left : p.y - track.top) - thumb_drag_.grab - kBarSize;
  // Rounded up, so that the thumb is drawn back under the mouse.
  const int64_t position = (int64_t{std::clamp(at, 0, travel)} * limit + travel - 1) / travel;
  OnScroll(bar, kThumbTrack, static_cast<int32_t>(position));
}

void ScrollDecorator::on_mouse(ui::mouse_event event, uint32_t key_flags, ui::point p) {
  const ui::rect area = ContentArea();
  switch (event) {
    case ui::mouse_event::left_down: {
      // While the capture is held, a press over the bars still belongs to the content. A press in
      // the corner between two bars does nothing.
      if (!ui::contains(area, p) && !HoldsCapture()) {
        if (bars_[kVertical].shown && p.x >= area.right && p.y < area.bottom) PressBar(kVertical, p);
        else if (bars_[kHorizontal].shown && p.y >= area.bottom && p.x < area.right) PressBar(kHorizontal, p);
        return;
      }
      last_mouse_ = p;
      // ChildAt works in content coordinates: a press at (5, 20) in a window scrolled down by 30
      // looks up (5, 50).
      CVisualOb* target = ChildAt(p.x + position_.x, p.y + position_.y);
      if (ContentEditMode() && !target->HasFlags(kVisualNoAutoScroll) && GetCWnd()) {
        timer_ = kAutoScrollTimer;
        GetCWnd()->tree().set_timer(GetCWnd(), kAutoScrollTimer, kAutoScrollPeriodMs);
      }
      RouteLButtonDown(key_flags, p.x, p.y);
      return;
    }
    case ui::mouse_event::move:
      // A thumb drag holds the capture as well, so it is tested first; otherwise the content would
      // take these moves for its own.
      if (thumb_drag_.grab >= 0) {
        DragThumb(p);
        return;
      }
      if (!HoldsCapture()) return;
      last_mouse_ = p;
      RouteMouseMove(key_flags, p.x, p.y);
      return;
    case ui::mouse_event::left_up:
      if (thumb_drag_.grab >= 0) {
        thumb_drag_ = {};
        if (HoldsCapture()) GetCWnd()->tree().release_capture();
        return;
      }
      StopTimer();
      if (HoldsCapture()) RouteLButtonUp(key_flags, p.x, p.y);
      return;
    case ui::mouse_event::right_down:
      if (ui::contains(ContentArea(), p)) OpenContextMenu(p);
      return;
  }
}

void ScrollDecorator::on_timer(int32_t id) {
  if (id != kAutoScrollTimer) return;
  auto_scroll_armed_ = true;
  // A resting mouse sends no moves, so the last one is repeated to let a drag near an edge go on
  // scrolling. The flag is set first, as AutoScroll does nothing without it.
  if (HoldsCapture()) RouteMouseMove(0, last_mouse_.x, last_mouse_.y);
}

void ScrollDecorator::on_char(uint32_t character) {
  if (character == kSpace) {
    CRavelcordDocBase* document = content_ ? content_->GetDocument() : GetDocument();
    CRavelcordAppBase* app = document ? document->GetApp() : nullptr;
    if (app) app->ToggleAudio();
    // The space is used up even when no application is found, so it never reaches the base class.
    return;
  }
  CWndOb::on_char(character);
}
