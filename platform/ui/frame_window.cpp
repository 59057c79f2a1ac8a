/*
 * Opens, paints, drags and closes a captioned dialog on a window tree. Small host handlers stand
 * between the tree and the owner: client_host forwards to whatever handler client_handler_ names
 * when the event comes, control_host to one fixed control, and both offer a key to frame_key
 * before passing it on. Escape and the close box meet in close(), which runs on_close or, without
 * one, hide(). The destructor also goes through hide(), so that focus and capture are handed back
 * before the windows are destroyed. The windows belong to the tree, and tree_alive_ tells whether
 * the pointers to them still stand.
 */
#include "platform/ui/frame_window.h"

#include <algorithm>
#include <utility>

#include "platform/ui/common_controls.h"
#include "platform/ui/keys.h"

namespace ui {

namespace {

constexpr int32_t kTitleIndent = 6;
constexpr int32_t kCrossInset = 4;
constexpr uint32_t kShiftFlag = 0x4;  // the tree's key flag of Shift

}  // namespace

// Hands the client window's paint and input to the owner's handler, all but Escape.
class frame_window::client_host : public window_handler {
 public:
  explicit client_host(frame_window& frame) : frame_(frame) {}
  void on_paint(canvas& dc) override {
    if (window_handler* h = frame_.client_handler_) h->on_paint(dc);
  }
  void on_mouse(mouse_event event, uint32_t key_flags, point p) override {
    if (window_handler* h = frame_.client_handler_) h->on_mouse(event, key_flags, p);
  }
  void on_key(uint32_t key, bool down) override {
    // Nothing of the frame may be used once this returns true: Escape runs close(), whose on_close
    // may have destroyed the frame and this host with it.
    if (frame_.frame_key(key, down)) return;
    if (window_handler* h = frame_.client_handler_) h->on_key(key, down);
  }
  void on_char(uint32_t character) override {
    if (window_handler* h = frame_.client_handler_) h->on_char(character);
  }
  bool on_wheel(int32_t delta, uint32_t key_flags, point p) override {
    window_handler* h = frame_.client_handler_;
    // The wheel never reaches the panel below through the frame.
    if (h) h->on_wheel(delta, key_flags, p);
    return true;
  }
  void on_timer(int32_t id) override {
    if (window_handler* h = frame_.client_handler_) h->on_timer(id);
  }
  void on_focus(bool gained) override {
    if (window_handler* h = frame_.client_handler_) h->on_focus(gained);
  }
  bool tool_text(point p, std::string& text, rect& area) override {
    window_handler* h = frame_.client_handler_;
    return h && h->tool_text(p, text, area);
  }

 private:
  frame_window& frame_;
};

// A control's window: its paint and input go to the control, all but Escape.
class frame_window::control_host : public window_handler {
 public:
  control_host(frame_window& frame, control& c) : frame_(frame), control_(c) {}
  void on_paint(canvas& dc) override { control_.paint(dc); }
  void on_mouse(mouse_event event, uint32_t key_flags, point p) override { control_.mouse(event, key_flags, p); }
  void on_key(uint32_t key, bool down) override {
    if (frame_.frame_key(key, down)) return;
    control_.key(key, down);
  }
  void on_char(uint32_t character) override { control_.character(character); }
  bool on_wheel(int32_t, uint32_t, point) override { return false; }
  void on_timer(int32_t id) override { control_.timer(id); }
  void on_focus(bool gained) override { control_.focus(gained); }

 private:
  frame_window& frame_;
  control& control_;
};

// Under a modal frame: takes the mouse meant for the windows below and paints nothing.
class frame_window::blocker : public window_handler {
 public:
  bool on_wheel(int32_t, uint32_t, point) override { return true; }
};

frame_window::frame_window(window_tree& tree, std::string title, size client_size, const rect& bounds, bool modal)
    : tree_(tree), tree_alive_(tree.lifetime()), title_(std::move(title)), bounds_(tree.popup_bounds(bounds)) {
  host_ = std::make_unique<client_host>(*this);
  previous_focus_ = tree.focus();
  previous_capture_ = tree.capture();
  if (modal) {
    // Created before the frame's own window, so that it lies beneath it. It covers the bounds as
    // given, not the popup bounds that the frame is kept in.
    blocker_ = std::make_unique<blocker>();
    blocker_window_ = tree.create(nullptr, bounds, blocker_.get());
  }
  // A 340 by 196 client gives an outer size of 342 by 218. In bounds of 800 by 600 at the origin,
  // the place asked for is left (800 - 342) / 2 = 229 and top (600 - 218) / 2 = 191. The inner max
  // stops a frame larger than the bounds from starting before them; the outer one keeps the
  // caption's top-left corner in view when the frame cannot fit.
  const size outer = outer_size(client_size);
  // Over the middle of bounds, and kept on the screen where the tree knows it.
  const int32_t left = std::max(place_within(bounds.left + std::max((bounds.width() - outer.width) / 2, 0),
                                             outer.width, bounds_.left, bounds_.right),
                                bounds_.left);
  const int32_t top = std::max(place_within(bounds.top + std::max((bounds.height() - outer.height) / 2, 0),
                                            outer.height, bounds_.top, bounds_.bottom),
                               bounds_.top);
  window_ = tree.create(nullptr, {left, top, left + outer.width, top + outer.height}, this);
  tree.set_surface(window_, surface_kind::dialog);
  client_ = tree.create(window_,
                        {kBorder, kBorder + kCaptionHeight, kBorder + client_size.width,
                         kBorder + kCaptionHeight + client_size.height},
                        host_.get());
  tree.set_focus(client_);
}

frame_window::~frame_window() {
  // With the tree gone there are no windows left to hide or destroy; the members then go by
  // themselves.
  if (!alive()) return;
  hide();
  // Controls on the client's windows detach from them while they still stand.
  owned_handler_.reset();
  client_handler_ = nullptr;
  tree_.destroy(window_);
  if (blocker_window_) tree_.destroy(blocker_window_);
}

window* frame_window::get_window() const { return alive() ? window_ : nullptr; }

window* frame_window::client() const { return alive() ? client_ : nullptr; }

void frame_window::set_client_handler(window_handler* handler) {
  // The new pointer is in place before the old owned handler is deleted, so client_handler_ does
  // not name a deleted one. The handler passed here must not be the one the frame already owns,
  // since the next line deletes that.
  client_handler_ = handler;
  owned_handler_.reset();
  if (alive()) tree_.invalidate(client_);
}

void frame_window::set_client_handler(std::unique_ptr<window_handler> owned) {
  // This call empties owned_handler_, so ownership is taken only after it; the other way round,
  // the new handler would be deleted at once.
  set_client_handler(owned.get());
  owned_handler_ = std::move(owned);
}

window* frame_window::add_control(control& c, const rect& r) {
  if (!alive()) return nullptr;
  // Each host is a heap object of its own because the window keeps a raw pointer to it, which must
  // hold when the vector grows.
  control_hosts_.push_back(std::make_unique<control_host>(*this, c));
  window* w = tree_.create(client_, r, control_hosts_.back().get());
  c.attach(w);
  tab_stops_.push_back(w);
  return w;
}

void frame_window::add_tab_stop(window* w) {
  if (w) tab_stops_.push_back(w);
}

void frame_window::focus_next(int direction) {
  if (!alive() || tab_stops_.empty()) return;
  const auto count = static_cast<int>(tab_stops_.size());
  const auto at = std::find(tab_stops_.begin(), tab_stops_.end(), tree_.focus());
  // From outside the stops (the client itself), Tab starts at the first and Shift+Tab the last.
  int index = at == tab_stops_.end() ? (direction > 0 ? -1 : count) : static_cast<int>(at - tab_stops_.begin());
  // The remainder keeps the sign of its left side, hence the second step: with three stops, going
  // back from index 0 gives -1 % 3 = -1, then (-1 + 3) % 3 = 2, the last one.
  index = ((index + direction) % count + count) % count;
  tree_.set_focus(tab_stops_[static_cast<std::size_t>(index)]);
}

bool frame_window::frame_key(uint32_t key, bool down) {
  if (key == keys::kEscape) {
    // The release is swallowed like the press, so a handler does not get half of a keystroke.
    // After close() no member is touched, as the frame may be gone.
    if (down) close();
    return true;
  }
  if (key == keys::kTab || key == keys::kBackTab) {
    const bool back = key == keys::kBackTab || (tree_.key_flags() & kShiftFlag) != 0;
    if (down) focus_next(back ? -1 : 1);
    return true;
  }
  return false;
}

void frame_window::uncover(const rect& area) {
  for (window* below : tree_.top_level()) {
    // The list runs from the bottom up, so the walk ends at the frame itself: what lies above it
    // was not covered by it. The area is turned into each window's own coordinates: left 100 over
    // a window at left 30 becomes 70.
    if (below == window_) break;
    tree_.invalidate(below, offset(area, -below->get_rect().left, -below->get_rect().top));
  }
}

void frame_window::move_to(point top_left) {
  if (!alive()) return;
  // A copy of the old place, needed after the move to repaint what the frame has left.
  const rect was = window_->get_rect();
  const int32_t left = place_within(std::max(top_left.x, bounds_.left), was.width(), bounds_.left, bounds_.right);
  const int32_t top = place_within(std::max(top_left.y, bounds_.top), was.height(), bounds_.top, bounds_.bottom);
  if (left == was.left && top == was.top) return;
  tree_.set_rect(window_, offset(was, left - was.left, top - was.top));
  uncover(was);
  tree_.invalidate(window_);
}

void frame_window::close() {
  if (!on_close) {
    hide();
    return;
  }
  // The owner may destroy the frame in its answer.
  std::function<void()> closing = on_close;
  closing();
}

void frame_window::hide() {
  if (hidden_ || !alive()) return;
  // Set first, so that a second call, such as the destructor's after a close, does nothing and
  // does not move the focus again.
  hidden_ = true;
  dragging_ = false;
  close_pressed_ = false;
  const auto within = [this](const window* w) {
    for (; w; w = w->parent())
      if (w == window_) return true;
    return false;
  };
  // Both are read before the windows are hidden. Focus or capture that has since gone to a window
  // outside the frame is left there.
  const bool held_focus = within(tree_.focus());
  const bool held_capture = within(tree_.capture());
  uncover(window_->get_rect());
  tree_.show(window_, false);
  if (blocker_window_) tree_.show(blocker_window_, false);
  // The earlier holder may have been destroyed while the frame was open, so the tree is asked
  // whether it still holds that window before the pointer is used.
  if (held_capture) tree_.set_capture(tree_.holds(previous_capture_) ? previous_capture_ : nullptr);
  if (held_focus) tree_.set_focus(tree_.holds(previous_focus_) ? previous_focus_ : nullptr);
}

rect frame_window::caption_rect() const {
  const int32_t width = alive() ? window_->get_rect().width() : 0;
  return {kBorder, kBorder, width - kBorder, kBorder + kCaptionHeight};
}

rect frame_window::close_box_rect() const {
  // For an outer width of 342 the caption is {1, 1, 341, 21}, and the box comes out as {323, 3,
  // 339, 19}: two pixels in from the caption's right end and centred in its height.
  const rect caption = caption_rect();
  const int32_t top = caption.top + (kCaptionHeight - kCloseBoxSize) / 2;
  return {caption.right - 2 - kCloseBoxSize, top, caption.right - 2, top + kCloseBoxSize};
}

size frame_window::outer_size(size client_size) {
  return {client_size.width + 2 * kBorder, client_size.height + 2 * kBorder + kCaptionHeight};
}

void frame_window::on_paint(canvas& dc) {
  if (!alive()) return;
  const rect all = window_->client_rect();
  dc.fill_rect(all, kFaceColour);
  dc.frame_rect(all, kBorderColour, kBorder);
  const rect caption = caption_rect();
  dc.fill_rect(caption, kCaptionColour);
  const rect box = close_box_rect();
  // Kept so that the title's narrower clip, which cuts a long title two pixels short of the close
  // box, can be undone before the cross is drawn.
  const rect clip = dc.clip_box();
  {
    const text_selection text(dc, popup_font(), kCaptionTextColour, align_left | align_top);
    const int32_t text_height = dc.text_extent(title_).height;
    dc.intersect_clip({caption.left, caption.top, box.left - 2, caption.bottom});
    dc.text_out(caption.left + kTitleIndent, caption.top + (kCaptionHeight - text_height) / 2, title_);
  }
  dc.set_clip(clip);
  if (close_pressed_) dc.fill_rect(box, rgb(200, 60, 60));
  const pen cross{kCaptionTextColour, 2};
  dc.line({box.left + kCrossInset, box.top + kCrossInset}, {box.right - kCrossInset, box.bottom - kCrossInset},
          cross);
  dc.line({box.right - kCrossInset, box.top + kCrossInset}, {box.left + kCrossInset, box.bottom - kCrossInset},
          cross);
}

void frame_window::on_mouse(mouse_event event, uint32_t, point p) {
  if (!alive() || hidden_) return;
  switch (event) {
    case mouse_event::left_down:
      if (!blocker_window_) tree_.raise(window_);
      if (contains(close_box_rect(), p)) {
        close_pressed_ = true;
        // With the capture, the release comes here even when the pointer has left the window, so
        // the pressed state is not left standing.
        tree_.set_capture(window_);
        tree_.invalidate(window_, close_box_rect());
      } else if (contains(caption_rect(), p)) {
        dragging_ = true;
        grab_ = p;
        tree_.set_capture(window_);
      }
      return;
    case mouse_event::move:
      if (dragging_) {
        const rect r = window_->get_rect();
        // The pointer is given relative to the window, which moves with it. Grabbed at x 50 with
        // the window at left 100, a move to x 60 asks for left 110; there the pointer reads 50
        // again and the frame rests.
        move_to({r.left + p.x - grab_.x, r.top + p.y - grab_.y});
      }
      return;
    case mouse_event::left_up: {
      // The flags are cleared and the capture released before close(), which comes last because it
      // may destroy the frame.
      const bool was_close = close_pressed_;
      dragging_ = false;
      close_pressed_ = false;
      if (tree_.capture() == window_) tree_.release_capture();
      if (was_close) {
        tree_.invalidate(window_, close_box_rect());
        // A release off the box takes the press back, as a button does.
        if (contains(close_box_rect(), p)) close();
      }
      return;
    }
    case mouse_event::right_down: return;
  }
}

void frame_window::on_key(uint32_t key, bool down) { frame_key(key, down); }

}  // namespace ui
