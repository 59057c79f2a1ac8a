/*
 * Keeps windows as a tree of rectangles, records what needs painting, and passes paint, mouse, key
 * and timer events to the windows' handlers. Changes such as set_rect() or raise() only grow a
 * window's invalid rectangle; a later paint call turns it into on_paint() calls and clears it.
 * windows_ owns the windows, while the sibling lists, timers, capture, focus and hovered tool hold
 * plain pointers that destroy() must take out before the window is freed. Time moves only in
 * advance(), which fires the timers and brings up the tool tip.
 */
#include "platform/ui/window_tree.h"

#include <algorithm>
#include <utility>

#include "platform/ui/tool_tip.h"

namespace ui {

// The right and bottom edges are outside, so of two windows side by side only one holds a point on
// their common edge.
bool contains(const rect& r, point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

rect unite(const rect& a, const rect& b) {
  // An empty rectangle is left out because its corners would stretch the result: {0, 0, 0, 0} with
  // {50, 50, 60, 60} must give the second, not one that starts at 0.
  if (a.empty()) return b.empty() ? rect{} : b;
  if (b.empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

rect offset(const rect& r, int32_t dx, int32_t dy) {
  return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

int32_t place_within(int32_t at, int32_t extent, int32_t low, int32_t high) {
  // With bounds 0 to 200, a start of 190 and an extent of 30 gives min(190, max(170, 0)) = 170. An
  // extent of 250 gives 0: it starts at low and runs past high.
  return std::min(at, std::max(high - extent, low));
}

font popup_font() {
  font f;
  f.face = "Arial";
  f.height = 13;
  return f;
}

uint32_t next_utf8_character(std::string_view text, std::size_t& at) {
  const auto b = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = b(at);
  // A length of 0 marks a stray continuation byte, 0x80 to 0xbf. The caller must keep at below
  // text.size(), since the lead byte is read unchecked.
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
  if (length == 0 || text.size() - at < length) {
    ++at;
    return 0;
  }
  // The shift leaves the lead byte's payload bits: 0x1f for two bytes, 0x0f for three, 0x07 for
  // four. For C3 A9 that is 3, then 3 << 6 | 0x29 = 0xe9.
  uint32_t c = length == 1 ? lead : lead & (0x7fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((b(at + i) & 0xc0) != 0x80) {
      ++at;
      return 0;
    }
    c = c << 6 | (b(at + i) & 0x3f);
  }
  at += length;
  return c;
}

bool window::shown() const {
  for (const window* w = this; w; w = w->parent_)
    if (!w->visible_) return false;
  return true;
}

point window::screen_origin() const {
  point p;
  for (const window* w = this; w; w = w->parent_) p = {p.x + w->rect_.left, p.y + w->rect_.top};
  return p;
}

window_tree::window_tree() = default;

window_tree::~window_tree() {
  // The tip gives up its window first, so it is not left pointing at one that the loop destroys.
  hide_tip();
  while (!top_.empty()) destroy(top_.back());
}

window* window_tree::create(window* parent, const rect& r, window_handler* handler) {
  windows_.push_back(std::make_unique<window>(*this, parent, r, handler));
  window* w = windows_.back().get();
  siblings_of(w).push_back(w);
  w->invalid_ = w->client_rect();
  return w;
}

void window_tree::forget(window* w) {
  // Each child is popped before the recursion, which is what ends the loop. Nothing here takes w
  // itself out of its sibling list, so the caller must have done that.
  while (!w->children_.empty()) {
    window* child = w->children_.back();
    w->children_.pop_back();
    child->parent_ = nullptr;  // already out of this list
    forget(child);
  }
  if (capture_ == w) capture_ = nullptr;
  if (focus_ == w) focus_ = nullptr;
  std::erase_if(timers_, [w](const timer& t) { return t.owner == w; });
  // This frees w, so it has to come last.
  std::erase_if(windows_, [w](const std::unique_ptr<window>& owned) { return owned.get() == w; });
}

void window_tree::destroy(window* w) {
  if (!w) return;
  // If the hovered tool's window is w or lies under it, the tip goes now, before hovered_.owner
  // would dangle.
  for (const window* up = hovered_.owner; up; up = up->parent_)
    if (up == w) {
      hide_tip();
      break;
    }
  // The repaint marks are made while w is still linked: shown() walks its parents, and
  // uncover_below() stops at w's place in top_.
  if (w->parent_ && w->shown()) invalidate(w->parent_, w->rect_);
  if (!w->parent_ && w->visible_) uncover_below(w, w->rect_);
  std::erase(siblings_of(w), w);
  forget(w);
}

void window_tree::uncover_below(const window* w, const rect& r) {
  // A window on a surface of its own covers nothing of the others.
  if (w->surface_ != surface_kind::main) return;
  // r is in tree coordinates and is shifted into those of each window below w: for a window at
  // 100, 50, a corner at 120, 60 becomes 20, 10.
  for (auto it = top_.begin(); it != top_.end() && *it != w; ++it)
    invalidate(*it, offset(r, -(*it)->rect_.left, -(*it)->rect_.top));
}

bool window_tree::holds(const window* w) const {
  // w is only compared, not dereferenced, so it may point to a window that is already gone.
  return w && std::any_of(windows_.begin(), windows_.end(),
                          [w](const std::unique_ptr<window>& owned) { return owned.get() == w; });
}

void window_tree::set_rect(window* w, const rect& r) {
  if (w->rect_.left == r.left && w->rect_.top == r.top && w->rect_.right == r.right && w->rect_.bottom == r.bottom)
    return;
  if (w->parent_) invalidate(w->parent_, w->rect_);
  else if (w->visible_) uncover_below(w, w->rect_);
  w->rect_ = r;
  // A child needs no mark of its own, because painting the parent's area paints the child over it
  // again.
  if (w->parent_) invalidate(w->parent_, w->rect_);
  else invalidate(w);
}

void window_tree::move_by(window* w, int32_t dx, int32_t dy) { w->rect_ = offset(w->rect_, dx, dy); }

void window_tree::raise(window* w) {
  std::vector<window*>& list = siblings_of(w);
  if (!list.empty() && list.back() == w) return;
  std::erase(list, w);
  list.push_back(w);
  // What its siblings covered of it shows now.
  invalidate(w);
}

void window_tree::show(window* w, bool visible) {
  if (w->visible_ == visible) return;
  w->visible_ = visible;
  if (w->parent_) invalidate(w->parent_, w->rect_);
  else if (!visible) uncover_below(w, w->rect_);
  if (visible) invalidate(w);
}

void window_tree::invalidate(window* w, const rect& r) {
  // A window keeps one rectangle, so two distant pieces also take in the gap: {0, 0, 10, 10} and
  // {90, 0, 100, 10} become {0, 0, 100, 10}.
  w->invalid_ = unite(w->invalid_, intersect(r, w->client_rect()));
}

void window_tree::paint_window(window* w, const rect& area, canvas& target, rect clip, bool invalid_only,
                               point shift) {
  // A hidden window keeps its invalid area, and so do its descendants, until it is painted while
  // visible.
  if (!w->visible_) return;
  const point in_tree = w->screen_origin();
  const point origin{in_tree.x - shift.x, in_tree.y - shift.y};
  clip = intersect(clip, offset(w->client_rect(), origin.x, origin.y));
  // area is in w's client coordinates, while clip is in the target's.
  rect own = invalid_only ? unite(w->invalid_, area) : area;
  own = intersect(own, w->client_rect());
  // Cleared before on_paint(), so an invalidate() that the handler makes while painting is kept
  // for the next paint.
  w->invalid_ = {};
  if (!own.empty() && w->handler_) {
    // The origin is zero while the clip is set, since the clip is given in the target's own
    // coordinates.
    target.set_origin({});
    target.set_clip(intersect(clip, offset(own, origin.x, origin.y)));
    target.set_origin(origin);
    w->handler_->on_paint(target);
    target.set_origin({});
    target.reset_clip();
  }
  // A child under the painted area is painted again over it.
  for (std::size_t i = 0; i < w->children_.size(); ++i) {
    window* child = w->children_[i];
    // own {0, 0, 50, 50} over a child at {40, 40, 80, 80} gives {0, 0, 10, 10} in the child. The
    // child is visited even when own is empty, as it may have an invalid area while its parent has
    // none.
    const rect under = offset(intersect(own, child->rect_), -child->rect_.left, -child->rect_.top);
    paint_window(child, under, target, clip, invalid_only, shift);
  }
}

void window_tree::paint(canvas& target) {
  for (std::size_t i = 0; i < top_.size(); ++i)
    paint_window(top_[i], {}, target, {0, 0, target.width(), target.height()}, true);
}

void window_tree::paint_now(window* w, const rect& r, canvas& target) {
  if (!w->shown()) return;
  rect clip{0, 0, target.width(), target.height()};
  // paint_window() cuts only to w and what lies below it, so the limits of the ancestors are
  // gathered here.
  for (window* up = w->parent_; up; up = up->parent_) {
    const point origin = up->screen_origin();
    clip = intersect(clip, offset(up->client_rect(), origin.x, origin.y));
  }
  // paint_window() clears w's invalid area although only r gets painted, so it is put back and
  // still waits for a paint.
  const rect keep = w->invalid_;
  paint_window(w, r, target, clip, false);
  w->invalid_ = keep;
}

void window_tree::add_invalid_areas(const window* w, point origin, rect clip, std::vector<rect>& areas) const {
  if (!w->visible_) return;
  // origin comes in as the parent's place in the tree and clip as what the ancestors show; both
  // are narrowed to w before its children are visited.
  origin = {origin.x + w->rect_.left, origin.y + w->rect_.top};
  clip = intersect(clip, offset(w->client_rect(), origin.x, origin.y));
  if (clip.empty()) return;
  const rect own = intersect(clip, offset(w->invalid_, origin.x, origin.y));
  if (!own.empty()) areas.push_back(own);
  for (const window* child : w->children_) add_invalid_areas(child, origin, clip, areas);
}

std::vector<rect> window_tree::invalid_areas() const {
  // Past this many pieces one paint of their union costs less than a request for each.
  constexpr std::size_t kMostPieces = 8;
  std::vector<rect> areas;
  constexpr int32_t kFar = 1 << 30;
  for (const window* w : top_)
    if (w->surface_ == surface_kind::main) add_invalid_areas(w, {}, {-kFar, -kFar, kFar, kFar}, areas);
  // Each piece costs a pass over the windows under it: pieces that overlap, or lie so close that
  // their union adds little, are joined until none are left to join.
  constexpr int64_t kFreeArea = 64 * 64;
  const auto area_of = [](const rect& r) { return int64_t{r.width()} * r.height(); };
  // Every join starts the search over, since the grown piece may now meet one already passed; each
  // join removes a piece, so this ends. Two 32 by 32 pieces with left edges 100 apart join, as 132
  // * 32 = 4224 is within 1024 + 1024 + 4096; at 200 apart, 7424 is not.
  for (bool joined = true; joined;) {
    joined = false;
    for (std::size_t i = 0; i < areas.size() && !joined; ++i)
      for (std::size_t j = i + 1; j < areas.size(); ++j)
        if (!intersect(areas[i], areas[j]).empty() ||
            area_of(unite(areas[i], areas[j])) <= area_of(areas[i]) + area_of(areas[j]) + kFreeArea) {
          areas[i] = unite(areas[i], areas[j]);
          areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
          joined = true;
          break;
        }
  }
  if (areas.size() > kMostPieces) {
    rect all;
    for (const rect& r : areas) all = unite(all, r);
    areas.assign(1, all);
  }
  return areas;
}

void window_tree::paint_area(canvas& target, const rect& r) {
  const rect clip = intersect(r, {0, 0, target.width(), target.height()});
  if (clip.empty()) return;
  for (std::size_t i = 0; i < top_.size(); ++i) {
    window* w = top_[i];
    // This clears the invalid area of visible windows that r misses as well, so a caller working
    // through invalid_areas() needs the whole list before the first call.
    if (w->surface_ == surface_kind::main)
      paint_window(w, offset(clip, -w->rect_.left, -w->rect_.top), target, clip, false);
  }
}

std::vector<window*> window_tree::own_surfaces() const {
  std::vector<window*> found;
  for (window* w : top_)
    if (w->surface_ != surface_kind::main && w->visible_) found.push_back(w);
  return found;
}

bool window_tree::own_surfaces_wait() const {
  constexpr int32_t kFar = 1 << 30;
  std::vector<rect> areas;
  for (const window* w : own_surfaces()) add_invalid_areas(w, {}, {-kFar, -kFar, kFar, kFar}, areas);
  return !areas.empty();
}

std::vector<rect> window_tree::paint_surface(window* w, canvas& target, bool everything) {
  // Taken off tree coordinates to get the target's: with w at 300, 200, a child at tree point 310,
  // 205 is drawn at 10, 5.
  const point shift{w->rect_.left, w->rect_.top};
  std::vector<rect> areas;
  if (everything) {
    areas.push_back({0, 0, target.width(), target.height()});
  } else {
    constexpr int32_t kFar = 1 << 30;
    add_invalid_areas(w, {}, {-kFar, -kFar, kFar, kFar}, areas);
    rect all;
    for (const rect& r : areas) all = unite(all, r);
    areas.assign(1, intersect(offset(all, -shift.x, -shift.y), {0, 0, target.width(), target.height()}));
    if (areas.front().empty()) areas.clear();
  }
  // r serves as both area and clip, because w's client coordinates and the target's are the same
  // here.
  for (const rect& r : areas) paint_window(w, r, target, r, false, shift);
  // What lies outside the target is no longer waited for either.
  if (everything || !areas.empty()) w->invalid_ = {};
  return areas;
}

window* window_tree::window_at_in(const std::vector<window*>& list, point p, point origin) const {
  // Walks from the end because the last window in a list is the topmost. A hidden or passive
  // window is skipped with its whole subtree.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    window* w = *it;
    if (!w->visible_ || w->passive_ || !contains(offset(w->rect_, origin.x, origin.y), p)) continue;
    const point inner{origin.x + w->rect_.left, origin.y + w->rect_.top};
    window* deeper = window_at_in(w->children_, p, inner);
    // Once a window holds the point the search ends with it or a descendant, and siblings behind
    // it are not tried.
    return deeper ? deeper : w;
  }
  return nullptr;
}

window* window_tree::window_at(point p) const { return window_at_in(top_, p, {}); }

void window_tree::mouse(mouse_event event, uint32_t key_flags, point p) {
  key_flags_ = key_flags;
  if (event == mouse_event::move && !capture_) hover(p);
  else hide_tip();
  window* target = capture_ ? capture_ : window_at(p);
  if (!target || !target->handler_) return;
  const point origin = target->screen_origin();
  // Under capture the point may lie outside the window: a pointer at x 90 reaches a window at 100
  // as -10.
  target->handler_->on_mouse(event, key_flags, {p.x - origin.x, p.y - origin.y});
}

void window_tree::wheel(int32_t delta, uint32_t key_flags, point p) {
  key_flags_ = key_flags;
  hide_tip();
  for (window* w = window_at(p); w; w = w->parent_) {
    const point origin = w->screen_origin();
    // A handler that returns false must leave its window alive, since the loop goes on to read
    // w->parent_.
    if (w->handler_ && w->handler_->on_wheel(delta, key_flags, {p.x - origin.x, p.y - origin.y})) return;
  }
}

void window_tree::mouse_left() { hide_tip(); }

void window_tree::key(uint32_t key_code, bool down, uint32_t key_flags) {
  key_flags_ = key_flags;
  hide_tip();
  if (focus_ && focus_->handler_) focus_->handler_->on_key(key_code, down);
}

void window_tree::character(uint32_t c, uint32_t key_flags) {
  key_flags_ = key_flags;
  hide_tip();
  if (focus_ && focus_->handler_) focus_->handler_->on_char(c);
}

void window_tree::key_typed(uint32_t key_code, uint32_t c, uint32_t key_flags) {
  // Kept only to compare: key() may destroy this window, which clears focus_ and so drops the
  // character.
  const window* pressed_in = focus_;
  key(key_code, true, key_flags);
  if (c != 0 && focus_ == pressed_in) character(c, key_flags);
}

void window_tree::set_focus(window* w) {
  if (focus_ == w || (w && w->passive_)) return;
  window* old = focus_;
  focus_ = w;
  if (old && old->handler_) old->handler_->on_focus(false);
  // The loser's handler may have moved the focus or destroyed w; either way focus_ no longer
  // equals w, and w is not touched.
  if (w && focus_ == w && w->handler_) w->handler_->on_focus(true);
}

void window_tree::set_timer(window* w, int32_t id, int32_t period_ms) {
  kill_timer(w, id);
  // At least 1, because with a period of 0 the due time would never move on and advance() would
  // not end.
  const int32_t period = std::max<int32_t>(period_ms, 1);
  timers_.push_back({w, id, period, now_ + period});
}

void window_tree::kill_timer(window* w, int32_t id) {
  std::erase_if(timers_, [&](const timer& t) { return t.owner == w && t.id == id; });
}

void window_tree::advance(int64_t ms) {
  // A negative step counts as 0, so the clock never runs back.
  const int64_t end = now_ + std::max<int64_t>(ms, 0);
  for (;;) {
    // The earliest due timer; a handler may set or kill timers, so search again each time.
    auto next = std::min_element(timers_.begin(), timers_.end(),
                                 [](const timer& a, const timer& b) { return a.due < b.due; });
    if (tip_due_ >= 0 && tip_due_ <= end && (next == timers_.end() || tip_due_ <= next->due)) {
      now_ = tip_due_;
      show_tip();
      // Showing the tip calls a handler that may change timers_, so next can't be used after it.
      continue;
    }
    if (next == timers_.end() || next->due > end) break;
    now_ = next->due;
    // The due time moves on, and owner and id are copied, before the call, since on_timer() may
    // change timers_ and leave next invalid. A period of 10 and advance(35) from 0 fires at 10, 20
    // and 30, and leaves 40 due.
    next->due += next->period;
    window* owner = next->owner;
    const int32_t id = next->id;
    if (owner->handler_) owner->handler_->on_timer(id);
  }
  now_ = end;
}

bool window_tree::tool_tip_at(point p, tool& found) {
  window* w = window_at(p);
  if (!w || !w->handler_) return false;
  const point origin = w->screen_origin();
  std::string text;
  rect area;
  // The system's tool tip shows nothing for an empty text.
  if (!w->handler_->tool_text({p.x - origin.x, p.y - origin.y}, text, area) || text.empty()) return false;
  // found is written only on success, with the area in tree coordinates so that hover() can
  // compare it between moves.
  found = {w, std::move(text), offset(area, origin.x, origin.y)};
  return true;
}

const tool_tip* window_tree::shown_tip() const { return tip_ && tip_->is_shown() ? tip_.get() : nullptr; }

void window_tree::hover(point p) {
  pointer_ = p;
  tool found;
  const bool over = tool_tip_at(p, found);
  // Owner and area decide what counts as the same tool; a changed text alone does not replace a
  // tip on show.
  const bool same_tool = over && found.owner == hovered_.owner && found.area.left == hovered_.area.left &&
                         found.area.top == hovered_.area.top && found.area.right == hovered_.area.right &&
                         found.area.bottom == hovered_.area.bottom;
  if (same_tool && shown_tip()) return;
  // While no tip is up, a move over the same tool gets here too and restarts the wait: moves at 0
  // and 300 make the tip due at 800. hide_tip() empties hovered_, so it has to run before the new
  // tool is stored.
  hide_tip();
  if (!over) return;
  hovered_ = std::move(found);
  tip_due_ = now_ + kTipDelayMs;
}

void window_tree::hide_tip() {
  tip_due_ = -1;
  // Emptied before the tip's window is destroyed, so destroy() finds no hovered owner and does not
  // call back here.
  hovered_ = {};
  if (tip_) tip_->hide();
}

void window_tree::show_tip() {
  tip_due_ = -1;
  tool found;
  // The tool is looked up again at the resting point, because windows and texts may have changed
  // during the wait.
  if (capture_ || !tool_tip_at(pointer_, found)) {
    hide_tip();
    return;
  }
  hovered_ = std::move(found);
  // Kept on the screen, where the tree knows it, else inside the top-level window that holds the tool.
  const window* top = hovered_.owner;
  while (top->parent_) top = top->parent_;
  // Made for the first tip and then kept; each show() gives it a new window.
  if (!tip_) tip_ = std::make_unique<tool_tip>();
  tip_->show(*this, hovered_.text, pointer_, popup_bounds(top->rect_));
}

}  // namespace ui
