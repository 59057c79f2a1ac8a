/*
 * Paints flat controls into their windows and turns mouse, key, focus and timer events into state
 * changes, which owners hear of through optional callbacks. A control works through the window
 * given to attach(): repaints, capture and timers go to that window's tree. Setting a text,
 * selected item, range or position from code only asks for a repaint, while user input goes
 * through helpers such as move_to() and choose(), which change the state first and call back last.
 * The drop-down list opens a second top-level window that reads its rows from the owner and is
 * destroyed by it. The detach() overrides end a held press, open list or running repeat before
 * they call control::detach().
 */
#include "platform/ui/common_controls.h"

#include <string_view>
#include <utility>

namespace ui {

namespace {

constexpr uint32_t kShiftHeld = 0x4;  // the tree's key flag of Shift

// Ranges may run backwards, and std::clamp is undefined when its lower bound is above its upper
// one, so the ends are swapped then. With lowest 10 and highest 0, 12 becomes 10 and 7 stays 7.
int32_t clamp_to(int32_t v, int32_t lowest, int32_t highest) {
  return lowest <= highest ? std::clamp(v, lowest, highest) : std::clamp(v, highest, lowest);
}

// A small solid triangle pointing up or down, its base centred on x.
void draw_arrow(canvas& dc, int32_t x, int32_t y, bool up, colour c) {
  for (int32_t row = 0; row < 4; ++row) {
    // Half widths run 0, 1, 2, 3 pointing up and 3, 2, 1, 0 pointing down, so rows are 1, 3, 5 and
    // 7 pixels wide. The odd widths keep the tip on x itself.
    const int32_t half = up ? row : 3 - row;
    dc.fill_rect({x - half, y + row, x + half + 1, y + row + 1}, c);
  }
}

// The top-level window a window stands in.
window* top_of(window* w) {
  while (w && w->parent()) w = w->parent();
  return w;
}

}  // namespace

// --- control ---

void control::attach(window* w) {
  window_ = w;
  invalidate();
}

void control::set_font(const font& f) {
  font_ = f;
  invalidate();
}

void control::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  invalidate();
}

void control::invalidate() {
  // Without a window there is nothing to repaint, so the setters also work on a control that is
  // not attached.
  if (window_) window_->tree().invalidate(window_);
}

void control::capture() {
  if (window_) window_->tree().set_capture(window_);
}

void control::release() {
  // Capture is given up only if this control's window holds it. Callers may thus release on a lost
  // focus or a detach without taking the capture from another window.
  if (window_ && window_->tree().capture() == window_) window_->tree().release_capture();
}

void control::draw_focus(canvas& dc, const rect& r) {
  if (has_focus()) dc.focus_rect(r);
}

// --- push_button ---

void push_button::set_caption(std::string caption) {
  caption_ = std::move(caption);
  invalidate();
}

void push_button::set_pressed(bool pressed) {
  // Reports changes only: a repeated key-down of Space finds the button pressed already and calls
  // nothing. The callback comes last, when the state is complete.
  if (pressed_ == pressed) return;
  pressed_ = pressed;
  invalidate();
  if (on_press) on_press(pressed);
}

void push_button::paint(canvas& dc) {
  const rect r = client();
  dc.fill_rect(r, pressed_ ? flat::kPressedFace : flat::kFace);
  dc.frame_rect(r, flat::kFrame);
  const text_selection text(dc, get_font(), enabled() ? flat::kText : flat::kDisabledText, align_left | align_top);
  const size extent = dc.text_extent(caption_);
  // The pressed look moves the caption a pixel down and right.
  const int32_t shift = pressed_ ? 1 : 0;
  // What is left of each side is halved: a 60 pixel face and a 31 pixel caption give x = 14. Only
  // widths and heights enter, so this counts on the client area starting at 0, 0.
  dc.text_out((r.width() - extent.width) / 2 + shift, (r.height() - extent.height) / 2 + shift, caption_);
  draw_focus(dc, {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2});
}

// The press takes the capture so that the release is seen here too when the pointer has left the
// button. Where the release happens does not matter: it lifts the button either way.
void push_button::mouse(mouse_event event, uint32_t, point) {
  if (!enabled()) return;
  if (event == mouse_event::left_down) {
    capture();
    mouse_held_ = true;
    set_pressed(true);
  } else if (event == mouse_event::left_up && mouse_held_) {
    mouse_held_ = false;
    release();
    set_pressed(false);
  }
}

void push_button::key(uint32_t key, bool down) {
  // Space is ignored while the mouse holds the button, otherwise letting go of the key would lift
  // it under the pointer.
  if (key == keys::kSpace && enabled() && !mouse_held_) set_pressed(down);
}

void push_button::detach() {
  // The look is reset directly and not through set_pressed(), so detaching a pressed button does
  // not call on_press(false).
  if (mouse_held_) release();
  mouse_held_ = false;
  pressed_ = false;
  control::detach();
}

// --- edit_box ---

void edit_box::set_text(std::string text) {
  // Text set from code does not reach on_change, which only replace_selection() calls. An owner
  // can therefore rewrite the text from its own handler without being called again.
  text_ = std::move(text);
  // With the focus the new text is selected whole, as when the focus came.
  caret_ = has_focus() ? text_.size() : 0;
  anchor_ = 0;
  scroll_ = 0;
  keep_caret_visible();
  invalidate();
}

void edit_box::set_read_only(bool read_only) {
  read_only_ = read_only;
  invalidate();
}

std::pair<std::size_t, std::size_t> edit_box::selection() const {
  // The caret may stand on either side of the anchor, so the two are ordered here. The result is a
  // half-open range of byte offsets, empty when both are equal.
  return {std::min(caret_, anchor_), std::max(caret_, anchor_)};
}

// All edits end here: typing replaces the selection with one character, deleting replaces it with
// nothing. In "hello" with 1 to 3 selected, "X" gives "hXlo" and the caret at 2. Read-only is not
// checked here; the callers do that.
void edit_box::replace_selection(const std::string& with) {
  const auto [first, last] = selection();
  text_.replace(first, last - first, with);
  caret_ = anchor_ = first + with.size();
  keep_caret_visible();
  invalidate();
  if (on_change) on_change();
}

void edit_box::move_caret(std::size_t to, bool extend) {
  // Limiting to the text's end lets the right arrow pass caret_ + 1 unchecked. Leaving the anchor
  // where it was is what makes or stretches a selection.
  caret_ = std::min(to, text_.size());
  if (!extend) anchor_ = caret_;
  keep_caret_visible();
  invalidate();
}

void edit_box::keep_caret_visible() {
  // The usable width leaves out margin and frame on both sides. Scrolling moves just far enough:
  // with 100 pixels inside and the caret at 130, scroll_ becomes 30, and a caret then moved to 20
  // brings it down to 20. A box with no room inside keeps its scroll.
  const int32_t inside = client().width() - 2 * (kMargin + 1);
  if (inside <= 0) return;
  const int32_t at = measure_text(get_font(), std::string_view(text_).substr(0, caret_)).width;
  if (at - scroll_ > inside) scroll_ = at - inside;
  if (at < scroll_) scroll_ = at;
}

std::size_t edit_box::offset_at(int32_t x) const {
  // The boundary nearest to x.
  std::size_t best = 0;
  int32_t best_distance = INT32_MAX;
  for (std::size_t i = 0; i <= text_.size(); ++i) {
    // Each boundary is placed by measuring the whole text before it, as paint() does, so a click
    // lands where the characters are seen. Adding up widths rounded one by one could drift from
    // that.
    const int32_t at = text_x() + measure_text(get_font(), std::string_view(text_).substr(0, i)).width;
    const int32_t distance = at > x ? at - x : x - at;
    // The strict comparison keeps the earlier boundary on a tie: with boundaries at 10 and 18, x =
    // 14 picks the one at 10.
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

void edit_box::paint(canvas& dc) {
  const rect r = client();
  dc.fill_rect(r, read_only_ || !enabled() ? flat::kReadOnlyField : flat::kField);
  dc.frame_rect(r, flat::kFrame);
  // Scrolled text can start left of the box or run past its right end; the clip keeps it off the
  // frame just drawn.
  dc.intersect_clip({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
  const text_selection text(dc, get_font(), enabled() ? flat::kText : flat::kDisabledText, align_left | align_top);
  // A fixed sample gives the line height, so text, selection and caret share one row whatever the
  // box holds.
  const int32_t height = dc.text_extent("M").height;
  const int32_t y = (r.height() - height) / 2;
  const auto [first, last] = selection();
  const std::string_view all(text_);
  const auto x_of = [&](std::size_t i) { return text_x() + dc.text_extent(all.substr(0, i)).width; };
  dc.text_out(text_x(), y, text_);
  if (has_focus() && first != last) {
    // The selected part is drawn a second time over the plain text, from its own first boundary,
    // on the selection colour. The caret follows last so that neither covers it.
    const rect lit{x_of(first), y, x_of(last), y + height};
    dc.fill_rect(lit, flat::kSelection);
    dc.set_text_colour(flat::kSelectionText);
    dc.text_out(lit.left, y, all.substr(first, last - first));
  }
  if (has_focus() && !read_only_) {
    const int32_t x = x_of(caret_);
    dc.fill_rect({x, y, x + 1, y + height}, flat::kText);
  }
}

void edit_box::mouse(mouse_event event, uint32_t key_flags, point p) {
  switch (event) {
    case mouse_event::left_down:
      capture();
      mouse_held_ = true;
      // Gaining the focus selects the whole text and sets fresh_focus_. While that is set, press
      // and drag leave the selection alone; the release clears it, so the next click places the
      // caret.
      if (!fresh_focus_) move_caret(offset_at(p.x), key_flags & kShiftHeld);
      return;
    case mouse_event::move:
      if (mouse_held_ && !fresh_focus_) move_caret(offset_at(p.x), true);
      return;
    case mouse_event::left_up:
      if (!mouse_held_) return;
      mouse_held_ = false;
      fresh_focus_ = false;
      release();
      return;
    case mouse_event::right_down: return;
  }
}

void edit_box::key(uint32_t key, bool down) {
  if (!down || !enabled()) return;
  // Any key press or character ends the state in which a click keeps the whole text selected.
  fresh_focus_ = false;
  const bool extend = held_keys() & kShiftHeld;
  switch (key) {
    // The offset is unsigned, so going left from 0 must be caught before the subtraction; it would
    // wrap to a huge value and land at the end of the text.
    case keys::kLeft: move_caret(caret_ > 0 ? caret_ - 1 : 0, extend); return;
    case keys::kRight: move_caret(caret_ + 1, extend); return;
    case keys::kHome: move_caret(0, extend); return;
    case keys::kEnd: move_caret(text_.size(), extend); return;
    case keys::kUp:
      // Up and down do not move the caret: they are handed to the owner as +1 and -1, the same
      // directions up_down::step() takes.
      if (on_arrow) on_arrow(1);
      return;
    case keys::kDown:
      if (on_arrow) on_arrow(-1);
      return;
    case keys::kReturn:
      if (on_enter) on_enter();
      return;
    case keys::kEscape:
      if (on_escape) on_escape();
      return;
    case keys::kBackSpace:
    case keys::kDelete: {
      if (read_only_) return;
      // With nothing selected, the neighbouring byte is selected first and then deleted like any
      // selection. In "abc" with the caret at 2, Backspace sets the anchor to 1 and leaves "ac";
      // Delete sets it to 3 and leaves "ab". At the ends it returns early, so on_change is not
      // called for nothing.
      if (caret_ == anchor_) {
        if (key == keys::kBackSpace && caret_ == 0) return;
        if (key == keys::kDelete && caret_ == text_.size()) return;
        anchor_ = key == keys::kBackSpace ? caret_ - 1 : caret_ + 1;
      }
      replace_selection({});
      return;
    }
    default: return;
  }
}

void edit_box::character(uint32_t character) {
  fresh_focus_ = false;
  // Control characters are refused, so a Return or Backspace that also arrives as a character
  // inserts nothing. Codes up to 0xff are stored as one byte each, which is why caret steps of one
  // byte are steps of one character here.
  if (read_only_ || !enabled() || character < 0x20 || character == 0x7f || character > 0xff) return;
  replace_selection(std::string(1, static_cast<char>(character)));
}

void edit_box::focus(bool gained) {
  // Gaining the focus selects everything with the caret at the end; losing it drops the selection
  // and also ends a drag still in progress.
  fresh_focus_ = gained;
  if (gained) {
    anchor_ = 0;
    caret_ = text_.size();
  } else {
    caret_ = anchor_ = 0;
    release();
    mouse_held_ = false;
  }
  scroll_ = 0;
  keep_caret_visible();
  invalidate();
  if (on_focus) on_focus(gained);
}

// --- drop_down_list ---

// The open list: a top-level window of rows under the face.
class drop_down_list::list_view : public window_handler {
 public:
  // The list takes the capture to see presses outside itself, which close it, and the focus to get
  // the keys. first_shown_ must be set by the owner before this runs.
  list_view(drop_down_list& owner, window_tree& tree, const rect& r)
      : owner_(owner), tree_(tree), alive_(tree.lifetime()) {
    // Read before set_focus() below, which would leave the list's own window here instead of the
    // one to go back to.
    previous_focus_ = tree.focus();
    window_ = tree.create(nullptr, r, this);
    tree.set_surface(window_, surface_kind::popup);
    tree.set_capture(window_);
    tree.set_focus(window_);
    highlight_ = owner.selected_;
  }
  ~list_view() override {
    // The window tree may end before the control does. The expired lifetime token tells so, and
    // then neither the tree nor the window may be touched.
    if (alive_.expired()) return;
    // Asked before the window is destroyed. The focus goes back only if the list still had it and
    // the earlier window still exists; a focus that has moved elsewhere stays there.
    const bool held_focus = tree_.focus() == window_;
    if (tree_.capture() == window_) tree_.release_capture();
    tree_.destroy(window_);
    if (held_focus && tree_.holds(previous_focus_)) tree_.set_focus(previous_focus_);
  }
  list_view(const list_view&) = delete;
  list_view& operator=(const list_view&) = delete;

  window* get_window() const { return alive_.expired() ? nullptr : window_; }

  void on_paint(canvas& dc) override {
    const rect client = window_->client_rect();
    dc.fill_rect(client, flat::kField);
    const text_selection text(dc, owner_.get_font(), flat::kText, align_left | align_top);
    const int count = static_cast<int>(owner_.items_.size());
    for (int i = owner_.first_shown_; i < count && i < owner_.first_shown_ + kMaxRows; ++i) {
      const rect row = owner_.item_rect(i);
      const bool lit = i == highlight_;
      if (lit) dc.fill_rect(row, flat::kSelection);
      dc.set_text_colour(lit ? flat::kSelectionText : flat::kText);
      const std::string& item = owner_.items_[static_cast<std::size_t>(i)];
      dc.text_out(row.left + 2, row.top + (row.height() - dc.text_extent(item).height) / 2, item);
    }
    dc.frame_rect(client, flat::kFrame);
  }

  void on_mouse(mouse_event event, uint32_t, point p) override {
    const bool inside = contains(window_->client_rect(), p);
    if (event == mouse_event::move && inside) set_highlight(row_at(p));
    // Releases are ignored, so letting go of the press that opened the list chooses nothing. A
    // press on the list's frame hits no row but is inside, and leaves the list open.
    if (event != mouse_event::left_down && event != mouse_event::right_down) return;
    const int row = inside ? row_at(p) : -1;
    // Choosing or closing destroys this object: nothing of it is used afterwards.
    if (row >= 0) owner_.choose(row);
    else if (!inside) owner_.close();
  }

  bool on_wheel(int32_t delta, uint32_t, point) override {
    // One row for each wheel event, whatever the size of delta.
    scroll_by(delta > 0 ? -1 : 1);
    return true;
  }

  void on_key(uint32_t key, bool down) override {
    if (!down) return;
    const int count = static_cast<int>(owner_.items_.size());
    switch (key) {
      case keys::kEscape: owner_.close(); return;
      // With no highlight (-1), both Up and Down go to row 0.
      case keys::kUp: set_highlight(std::max(highlight_ - 1, 0)); return;
      case keys::kDown: set_highlight(std::min(highlight_ + 1, count - 1)); return;
      case keys::kReturn:
        if (highlight_ >= 0) owner_.choose(highlight_);
        else owner_.close();
        return;
      default: return;
    }
  }

 private:
  int row_at(point p) const {
    const int count = static_cast<int>(owner_.items_.size());
    for (int i = owner_.first_shown_; i < count && i < owner_.first_shown_ + kMaxRows; ++i)
      if (contains(owner_.item_rect(i), p)) return i;
    return -1;
  }

  void set_highlight(int index) {
    if (index == highlight_) return;
    highlight_ = index;
    // Scrolls only as far as needed to show the row. If kMaxRows were 8, going down to row 10
    // would set first_shown_ to 3 and show rows 3 to 10. An index of -1 clears the highlight
    // without scrolling.
    if (index >= 0 && index < owner_.first_shown_) owner_.first_shown_ = index;
    if (index >= owner_.first_shown_ + kMaxRows) owner_.first_shown_ = index - kMaxRows + 1;
    tree_.invalidate(window_);
  }

  void scroll_by(int rows) {
    const int count = static_cast<int>(owner_.items_.size());
    // The upper limit keeps the last page full, and is held at 0 when all rows fit, since
    // std::clamp needs ordered bounds.
    owner_.first_shown_ = std::clamp(owner_.first_shown_ + rows, 0, std::max(count - kMaxRows, 0));
    tree_.invalidate(window_);
  }

  drop_down_list& owner_;
  window_tree& tree_;
  std::weak_ptr<const void> alive_;
  window* window_ = nullptr;
  window* previous_focus_ = nullptr;
  int highlight_ = -1;
};

drop_down_list::drop_down_list() = default;
// Defined here, where list_view is complete, because destroying list_ needs the full type.
drop_down_list::~drop_down_list() = default;

void drop_down_list::clear() {
  // Closed first, because the open list reads items_ and first_shown_ when it paints.
  close();
  items_.clear();
  fitted_width_ = -1;
  selected_ = -1;
  first_shown_ = 0;
  invalidate();
}

void drop_down_list::add_item(std::string text) {
  items_.push_back(std::move(text));
  fitted_width_ = -1;
}

int32_t drop_down_list::fitting_width(const font& f) const {
  // The width is kept until the items change (-1) or another font is asked for, as measuring every
  // item is the costly part.
  if (fitted_width_ < 0 || fitted_font_ != f) {
    int32_t widest = 0;
    for (const std::string& item : items_) widest = std::max(widest, measure_text(f, item).width);
    // As paint places it: the frame and two pixels before the text, a pixel after it, the arrow.
    fitted_width_ = 3 + widest + 1 + kArrowWidth;
    fitted_font_ = f;
  }
  return fitted_width_;
}

void drop_down_list::select(int index) {
  // An index outside the items means no selection. on_select is left to choose(), so selecting
  // from code is silent.
  selected_ = index >= 0 && index < static_cast<int>(items_.size()) ? index : -1;
  invalidate();
}

bool drop_down_list::is_open() const { return list_ && list_->get_window(); }

window* drop_down_list::list_window() const { return list_ ? list_->get_window() : nullptr; }

int32_t drop_down_list::row_height() const { return measure_text(get_font(), "M").height + 2; }

rect drop_down_list::item_rect(int index) const {
  // Rows count from the first one shown, below a frame of 1 pixel: with rows 16 high and
  // first_shown_ 3, item 5 starts at 1 + 2 * 16 = 33. Painting and hit testing both use this, so
  // they agree.
  const int32_t top = 1 + (index - first_shown_) * row_height();
  const int32_t width = list_ && list_->get_window() ? list_->get_window()->get_rect().width() : client().width();
  return {1, top, width - 1, top + row_height()};
}

void drop_down_list::open() {
  window* face = get_window();
  if (!face || items_.empty() || is_open()) return;
  const int count = static_cast<int>(items_.size());
  const int rows = std::min(count, kMaxRows);
  // Puts the selected item on the last visible row where it can. With 20 items and 8 rows, item 10
  // gives 3 (rows 3 to 10); item 2 or no selection gives 0.
  first_shown_ = std::clamp(selected_ - rows + 1, 0, std::max(count - rows, 0));
  const point at = face->screen_origin();
  const int32_t width = face->get_rect().width();
  const int32_t height = rows * row_height() + 2;
  // Below the face, or above it where the panel ends first.
  const rect bounds = face->tree().popup_bounds(top_of(face)->get_rect());
  int32_t top = at.y + face->get_rect().height();
  // Goes above only if the whole list fits there, otherwise it stays below. A face at y 500, 20
  // high, with a list of 130 and bounds 0 to 600 would end at 650, so the list starts at 370.
  if (top + height > bounds.bottom && at.y - height >= bounds.top) top = at.y - height;
  const int32_t left = place_within(at.x, width, bounds.left, bounds.right);
  list_ = std::make_unique<list_view>(*this, face->tree(), rect{left, top, left + width, top + height});
}

void drop_down_list::close() {
  // reset() empties list_ before it deletes the view, so is_open() is already false while the view
  // gives back capture and focus.
  list_.reset();
  invalidate();
}

void drop_down_list::choose(int index) {
  // May be called from the list itself, which is gone after this line; index is a copy and
  // outlives it. The comparison must come before select() overwrites selected_, so that on_select
  // hears of real changes only.
  close();
  const bool changed = index != selected_;
  select(index);
  if (changed && on_select) on_select(index);
}

void drop_down_list::paint(canvas& dc) {
  const rect r = client();
  dc.fill_rect(r, flat::kField);
  dc.frame_rect(r, flat::kFrame);
  const rect arrow{r.right - kArrowWidth, r.top + 1, r.right - 1, r.bottom - 1};
  dc.fill_rect(arrow, is_open() ? flat::kPressedFace : flat::kFace);
  draw_arrow(dc, (arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2 - 2, false,
             enabled() ? flat::kText : flat::kDisabledText);
  if (selected_ < 0) return;
  // Keeps a long item from running over the arrow.
  dc.intersect_clip({r.left + 1, r.top + 1, arrow.left, r.bottom - 1});
  const text_selection text(dc, get_font(), enabled() ? flat::kText : flat::kDisabledText, align_left | align_top);
  const std::string& item = items_[static_cast<std::size_t>(selected_)];
  const int32_t height = dc.text_extent(item).height;
  if (has_focus()) {
    dc.fill_rect({r.left + 2, r.top + 2, arrow.left - 1, r.bottom - 2}, flat::kSelection);
    dc.set_text_colour(flat::kSelectionText);
  }
  dc.text_out(r.left + 3, (r.height() - height) / 2, item);
}

void drop_down_list::mouse(mouse_event event, uint32_t, point) {
  if (event != mouse_event::left_down || !enabled()) return;
  if (is_open()) close();
  else open();
  invalidate();
}

void drop_down_list::key(uint32_t key, bool down) {
  if (!down || !enabled() || items_.empty()) return;
  const int count = static_cast<int>(items_.size());
  switch (key) {
    // The arrows change the selection without opening the list. With nothing selected both give
    // item 0, and at either end choose() sees no change and stays silent.
    case keys::kUp: choose(std::max(selected_ - 1, 0)); return;
    case keys::kDown: choose(std::min(selected_ + 1, count - 1)); return;
    case keys::kReturn:
    case keys::kSpace: open(); return;
    default: return;
  }
}

void drop_down_list::detach() {
  close();
  control::detach();
}

// --- ranged_control ---

void ranged_control::set_range(int32_t lowest, int32_t highest) {
  lowest_ = lowest;
  highest_ = highest;
  // A position outside the new range moves to its nearer end, without a callback.
  position_ = clamp_to(position_, lowest_, highest_);
  invalidate();
}

void ranged_control::set_position(int32_t position) {
  position_ = clamp_to(position, lowest_, highest_);
  invalidate();
}

// --- trackbar ---

rect trackbar::thumb_rect() const {
  const rect r = client();
  const int32_t travel = std::max(r.height() - 2 * kMargin, 0);
  // Equal ends would make the span 0 and the division below fail, so it counts as at least 1.
  const int32_t span = std::max(highest_ - lowest_, 1);
  // The lowest value is at the top. In a range of 0 to 100 with 200 pixels of travel, position 25
  // lies 50 pixels below the margin. The product is taken in 64 bits so that a wide range does not
  // overflow it.
  const int32_t centre = kMargin + static_cast<int32_t>(static_cast<int64_t>(position_ - lowest_) * travel / span);
  return {r.left + 2, centre - kThumbHeight / 2, r.right - 8, centre + kThumbHeight / 2};
}

int32_t trackbar::position_at(int32_t y) const {
  const int32_t travel = std::max(client().height() - 2 * kMargin, 1);
  const int64_t span = highest_ - lowest_;
  const int64_t offset = std::clamp<int64_t>(y - kMargin, 0, travel);
  // The reverse of thumb_rect(), rounded to the nearest position by adding half the travel. With a
  // span of 10 over 200 pixels, offset 29 gives 390 / 200 = 1 and offset 30 gives 400 / 200 = 2.
  // Offsets beyond the track were cut to its ends above.
  return lowest_ + static_cast<int32_t>((offset * span + travel / 2) / travel);
}

void trackbar::move_to(int32_t position) {
  // Mouse and keys pass unchecked targets such as position_ - 1 or a page further; they are
  // limited here, and a move that ends where it began calls nothing.
  position = clamp_to(position, lowest_, highest_);
  if (position == position_) return;
  position_ = position;
  invalidate();
  if (on_scroll) on_scroll(position_);
}

void trackbar::paint(canvas& dc) {
  const rect r = client();
  dc.fill_rect(r, flat::kFace);
  const rect thumb = thumb_rect();
  const int32_t x = (thumb.left + thumb.right) / 2;
  dc.fill_rect({x - 2, kMargin, x + 2, r.height() - kMargin}, flat::kFrame);
  // Ticks on the right, one every tick_frequency positions, both ends included.
  const int32_t travel = std::max(r.height() - 2 * kMargin, 0);
  const int32_t span = std::max(highest_ - lowest_, 1);
  // A frequency of 0 would keep the loop below from advancing.
  const int32_t every = std::max(tick_frequency_, 1);
  for (int32_t v = lowest_; v <= highest_; v += every) {
    const int32_t y = kMargin + static_cast<int32_t>(static_cast<int64_t>(v - lowest_) * travel / span);
    dc.fill_rect({r.right - 5, y, r.right - 2, y + 1}, flat::kTick);
  }
  dc.fill_rect(thumb, dragging_ ? flat::kPressedFace : flat::kField);
  dc.frame_rect(thumb, enabled() ? flat::kText : flat::kDisabledText);
  draw_focus(dc, r);
}

void trackbar::mouse(mouse_event event, uint32_t, point p) {
  if (!enabled()) return;
  switch (event) {
    case mouse_event::left_down: {
      capture();
      dragging_ = true;
      // Sent before the press moves anything, so the owner knows a drag has begun when on_scroll
      // arrives. A press beside the thumb sends it too, and the release sends the matching false.
      if (on_drag) on_drag(true);
      const rect thumb = thumb_rect();
      if (p.y >= thumb.top && p.y < thumb.bottom) {
        // Remembers how far from the thumb's centre it was taken, so it does not jump under the
        // pointer. Taken at 83 with the centre at 80, a move to 93 asks for the position at 90.
        grab_ = p.y - (thumb.top + thumb.bottom) / 2;
      } else {
        // Beside the thumb: a page towards the press, no drag.
        grab_ = INT32_MIN;
        move_to(position_ + (p.y < thumb.top ? -page_size() : page_size()));
      }
      invalidate();
      return;
    }
    case mouse_event::move:
      // INT32_MIN marks a press beside the thumb: the capture is held until the release, but moves
      // do nothing.
      if (dragging_ && grab_ != INT32_MIN) move_to(position_at(p.y - grab_));
      return;
    case mouse_event::left_up:
      if (!dragging_) return;
      dragging_ = false;
      release();
      invalidate();
      if (on_drag) on_drag(false);
      return;
    case mouse_event::right_down: return;
  }
}

void trackbar::key(uint32_t key, bool down) {
  if (!down || !enabled()) return;
  switch (key) {
    case keys::kUp:
    case keys::kLeft: move_to(position_ - 1); return;
    case keys::kDown:
    case keys::kRight: move_to(position_ + 1); return;
    case keys::kPageUp: move_to(position_ - page_size()); return;
    case keys::kPageDown: move_to(position_ + page_size()); return;
    case keys::kHome: move_to(lowest_); return;
    case keys::kEnd: move_to(highest_); return;
    default: return;
  }
}

void trackbar::detach() {
  if (dragging_) {
    dragging_ = false;
    release();
    // Closes the on_drag(true) of the press, as no release will reach a detached control.
    if (on_drag) on_drag(false);
  }
  control::detach();
}

// --- up_down ---

void up_down::step(int direction) {
  if (!enabled()) return;
  // The value may have been changed elsewhere since the last step, so the step starts from what
  // buddy_value reports, brought into range.
  if (buddy_value) position_ = clamp_to(buddy_value(), lowest_, highest_);
  // Up means towards highest_, even in a range that runs backwards: from 4, a step up gives 5 in 0
  // to 10 but 3 in 10 to 0. At an end the position stays, yet on_scroll is still called.
  const int32_t sense = lowest_ <= highest_ ? 1 : -1;
  const int32_t next = clamp_to(position_ + direction * sense, lowest_, highest_);
  position_ = next;
  invalidate();
  if (on_scroll) on_scroll(position_);
}

void up_down::paint(canvas& dc) {
  const rect r = client();
  const int32_t middle = r.height() / 2;
  const rect upper{r.left, r.top, r.right, middle};
  const rect lower{r.left, middle, r.right, r.bottom};
  const colour ink = enabled() ? flat::kText : flat::kDisabledText;
  for (const auto& [half, up] : {std::pair{upper, true}, std::pair{lower, false}}) {
    // held_ is 1 for the upper half, -1 for the lower and 0 for none, the same values step() takes
    // as its direction.
    dc.fill_rect(half, held_ == (up ? 1 : -1) ? flat::kPressedFace : flat::kFace);
    dc.frame_rect(half, flat::kFrame);
    draw_arrow(dc, (half.left + half.right) / 2, (half.top + half.bottom) / 2 - 2, up, ink);
  }
}

void up_down::mouse(mouse_event event, uint32_t, point p) {
  if (!enabled()) return;
  if (event == mouse_event::left_down) {
    capture();
    held_ = p.y < client().height() / 2 ? 1 : -1;
    step(held_);
    // The first step is immediate and the timer starts with the longer wait's own constant,
    // kRepeatDelayMs. The window is asked for after step(), since its on_scroll handler may have
    // detached the control.
    if (window* w = get_window()) w->tree().set_timer(w, kRepeatTimer, kRepeatDelayMs);
  } else if (event == mouse_event::left_up && held_ != 0) {
    stop_repeat();
  }
}

void up_down::key(uint32_t key, bool down) {
  if (!down) return;
  if (key == keys::kUp) step(1);
  if (key == keys::kDown) step(-1);
}

void up_down::timer(int32_t id) {
  window* w = get_window();
  if (id != kRepeatTimer || held_ == 0 || !w) return;
  // Sets the timer again with the repeat period in place of the first delay. This comes before
  // step(), so that a handler which ends the repeat or detaches the control has the last word and
  // w is not used after it.
  w->tree().set_timer(w, kRepeatTimer, kRepeatPeriodMs);
  step(held_);
}

void up_down::stop_repeat() {
  // Cleared first, so a timer event still on its way finds nothing held and does not step.
  held_ = 0;
  release();
  if (window* w = get_window()) w->tree().kill_timer(w, kRepeatTimer);
  invalidate();
}

void up_down::detach() {
  // Must come before control::detach(), because the capture and the timer are given up through the
  // window.
  if (held_ != 0) stop_repeat();
  control::detach();
}

}  // namespace ui
