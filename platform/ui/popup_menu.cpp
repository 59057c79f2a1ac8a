#include "platform/ui/popup_menu.h"
#include "platform/ui/keys.h"

#include <algorithm>
#include <string>
#include <utility>

namespace ui {

namespace {

constexpr int32_t kMenuFrame = 1;
constexpr int32_t kMenuBorder = 3;  // the frame and the padding inside it
constexpr int32_t kTextRightMargin = 20;
constexpr int32_t kItemPadding = 6;
constexpr int32_t kMinItemHeight = 18;
constexpr int32_t kSeparatorHeight = 7;
constexpr int32_t kArrowInset = 10;  // from the row's right edge to the popup arrow's left
constexpr int32_t kWheelRows = 3;    // rows a notch of the wheel scrolls
constexpr colour kSpentArrowColour = rgb(190, 190, 190);
constexpr colour kMenuFrameColour = rgb(128, 128, 128);
constexpr colour kSeparatorColour = rgb(190, 190, 190);

// The text as a menu shows it: "&" marks the key letter and is not shown; "&&" shows one "&".
std::string menu_text(const std::string& text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && ++i == text.size()) break;
    shown += text[i];
  }
  return shown;
}

// A tick three pixels thick, its corner at (x + 3, y + 2).
void draw_check_mark(canvas& dc, int32_t x, int32_t y, colour c) {
  const pen p{c, 1};
  for (int32_t row = 0; row < 3; ++row) {
    dc.line({x, y - 1 + row}, {x + 3, y + 2 + row}, p);
    dc.line({x + 3, y + 2 + row}, {x + 9, y - 4 + row}, p);
  }
}

// A solid triangle pointing right, its left edge at x, centred on y.
void draw_popup_arrow(canvas& dc, int32_t x, int32_t y, colour c) {
  const point corners[] = {{x, y - 4}, {x + 4, y}, {x, y + 4}};
  dc.polygon(corners, pen{c, 1}, c);
}

// A scroll strip's solid triangle, pointing up or down, centred on (x, y).
void draw_scroll_arrow(canvas& dc, int32_t x, int32_t y, bool up, colour c) {
  const int32_t tip = up ? y - 2 : y + 2;
  const int32_t base = up ? y + 2 : y - 2;
  const point corners[] = {{x - 4, base}, {x, tip}, {x + 4, base}};
  dc.polygon(corners, pen{c, 1}, c);
}

}  // namespace

// One level on screen: the menu's own items or a submenu's, in a top-level window of its own.
class popup_menu::level : public window_handler {
 public:
  level(popup_menu& owner, const menu& offered) : owner_(owner), items(offered.items()) {
    const font f = popup_font();
    int32_t text_width = 0;
    int32_t y = kMenuBorder;
    for (menu_item& item : items) {
      tops.push_back(y);
      if (item.is_separator()) {
        y += kSeparatorHeight;
        continue;
      }
      item.text = menu_text(item.text);
      const size extent = measure_text(f, item.text);
      text_width = std::max(text_width, extent.width);
      y += std::max(extent.height + kItemPadding, kMinItemHeight);
    }
    tops.push_back(y);
    width = 2 * kMenuBorder + kCheckColumn + text_width + kTextRightMargin;
    height = y + kMenuBorder;
  }

  // Taller than the room it has, a level shows a window of that height whose rows scroll between
  // an arrow strip at its top and one at its bottom.
  bool scrolls() const { return view_height < height; }
  int32_t max_scroll() const { return scrolls() ? height - view_height + 2 * (kScrollStrip - kMenuBorder) : 0; }
  // The rows' part of the client area.
  rect rows_rect() const {
    return scrolls() ? rect{0, kScrollStrip, width, view_height - kScrollStrip} : rect{0, 0, width, height};
  }

  rect item_rect(std::size_t index) const {
    if (index + 1 >= tops.size()) return {};
    const int32_t shift = scrolls() ? kScrollStrip - kMenuBorder - scroll : 0;
    return {kMenuBorder, tops[index] + shift, width - kMenuBorder, tops[index + 1] + shift};
  }

  // Scrolls by dy pixels (positive: towards the last rows), as far as there is more to show.
  void scroll_by(int32_t dy) {
    const int32_t to = std::clamp(scroll + dy, 0, max_scroll());
    if (to == scroll) return;
    scroll = to;
    if (shown) owner_.tree_->invalidate(shown, shown->client_rect());
    // A submenu stands beside the row that opened it: the row moves away, the submenu goes.
    for (std::size_t at = 0; at < owner_.levels_.size(); ++at)
      if (owner_.levels_[at].get() == this) owner_.close_below(at);
  }
  // Scrolls as little as it takes for the item's whole row to show.
  void scroll_into_view(std::size_t index) {
    const rect r = item_rect(index);
    const rect room = rows_rect();
    if (r.top < room.top) scroll_by(r.top - room.top);
    else if (r.bottom > room.bottom) scroll_by(r.bottom - room.bottom);
  }
  // -1 for the strip at the top, 1 for the one at the bottom, 0 for neither.
  int strip_at(point p) const {
    if (!scrolls() || p.x < 0 || p.x >= width) return 0;
    if (p.y >= 0 && p.y < kScrollStrip) return -1;
    if (p.y >= view_height - kScrollStrip && p.y < view_height) return 1;
    return 0;
  }

  // The item under a client point that can be lit (no separator); -1 for none.
  int item_at(point p) const {
    if (!contains(rows_rect(), p)) return -1;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (contains(item_rect(i), p)) return items[i].is_separator() ? -1 : static_cast<int>(i);
    return -1;
  }

  void set_highlight(int index) {
    if (index == highlight || !shown) return;
    if (highlight >= 0) owner_.tree_->invalidate(shown, item_rect(static_cast<std::size_t>(highlight)));
    highlight = index;
    if (highlight >= 0) owner_.tree_->invalidate(shown, item_rect(static_cast<std::size_t>(highlight)));
  }

  // To the next item that is no separator in the direction, round the end; from no highlight,
  // Down starts at the first item and Up at the last.
  void step_highlight(int direction) {
    const int count = static_cast<int>(items.size());
    int at = highlight >= 0 ? highlight : direction > 0 ? -1 : count;
    for (int step = 0; step < count; ++step) {
      at = ((at + direction) % count + count) % count;
      if (!items[static_cast<std::size_t>(at)].is_separator()) {
        set_highlight(at);
        scroll_into_view(static_cast<std::size_t>(at));
        return;
      }
    }
  }

  void on_paint(canvas& dc) override {
    if (!shown) return;
    const rect client = shown->client_rect();
    dc.fill_rect(client, kFaceColour);
    const text_selection text(dc, popup_font(), kTextColour, align_left | align_top);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const rect r = item_rect(i);
      const int32_t middle = (r.top + r.bottom) / 2;
      if (items[i].is_separator()) {
        dc.line({r.left + 1, middle}, {r.right - 1, middle}, pen{kSeparatorColour, 1});
        continue;
      }
      const bool lit = static_cast<int>(i) == highlight;
      if (lit) dc.fill_rect(r, kHighlightColour);
      const colour ink = lit ? kHighlightTextColour : kTextColour;
      if (items[i].checked) draw_check_mark(dc, r.left + 5, middle, ink);
      if (items[i].is_popup()) draw_popup_arrow(dc, r.right - kArrowInset, middle, ink);
      dc.set_text_colour(ink);
      const int32_t text_height = dc.text_extent(items[i].text).height;
      dc.text_out(r.left + kCheckColumn, r.top + (r.height() - text_height) / 2, items[i].text);
    }
    if (scrolls()) {
      // The strips cover the rows scrolled out of sight; an arrow greys at its end of the list.
      const int32_t middle = width / 2;
      dc.fill_rect({kMenuFrame, kMenuFrame, width - kMenuFrame, kScrollStrip}, kFaceColour);
      dc.fill_rect({kMenuFrame, view_height - kScrollStrip, width - kMenuFrame, view_height - kMenuFrame},
                   kFaceColour);
      draw_scroll_arrow(dc, middle, kScrollStrip / 2, true, scroll > 0 ? kTextColour : kSpentArrowColour);
      draw_scroll_arrow(dc, middle, view_height - kScrollStrip / 2, false,
                        scroll < max_scroll() ? kTextColour : kSpentArrowColour);
    }
    // Last, so that no row scrolled half under a strip paints over it.
    dc.frame_rect(client, kMenuFrameColour, kMenuFrame);
  }

  void on_mouse(mouse_event event, uint32_t, point p) override {
    if (!shown) return;
    const point origin = shown->screen_origin();
    owner_.on_mouse(event, {p.x + origin.x, p.y + origin.y});
  }

  void on_key(uint32_t key, bool down) override { owner_.on_key(key, down); }

  // The wheel over an open menu never reaches the panel under it.
  bool on_wheel(int32_t delta, uint32_t, point) override {
    if (!scrolls()) return true;
    // Whole notches only: a notch forward shows the rows above.
    scroll_by(-delta / 120 * kWheelRows * kMinItemHeight);
    return true;
  }

  popup_menu& owner_;
  std::vector<menu_item> items;
  std::vector<int32_t> tops;  // of each item, in client coordinates; one more for the bottom
  int32_t width = 0;
  int32_t height = 0;       // of all its rows
  int32_t view_height = 0;  // of its window
  int32_t scroll = 0;       // pixels of rows scrolled out at the top
  window* shown = nullptr;
  int highlight = -1;
};

popup_menu::popup_menu() = default;

rect popup_menu::place_level(level& placed, int32_t left, int32_t top) const {
  placed.view_height = placed.height;
  // Taller than the bounds: as tall as they are, and scrolling, while the strips leave a row.
  if (placed.height > bounds_.height() && bounds_.height() >= 2 * kScrollStrip + kMinItemHeight) {
    placed.view_height = bounds_.height();
    top = bounds_.top;
  } else {
    top = place_within(top, placed.height, bounds_.top, bounds_.bottom);
  }
  return {left, top, left + placed.width, top + placed.view_height};
}

popup_menu::~popup_menu() { close(); }

void popup_menu::open(window_tree& tree, const menu& items, point at, const rect& bounds, chooser on_choose) {
  close();
  if (items.empty()) return;
  auto first = std::make_unique<level>(*this, items);
  // On the screen where the tree knows it: a level is a window of its own there.
  bounds_ = tree.popup_bounds(bounds);
  const rect placed = place_level(*first, place_within(at.x, first->width, bounds_.left, bounds_.right), at.y);

  tree_ = &tree;
  tree_alive_ = tree.lifetime();
  previous_capture_ = tree.capture();
  previous_focus_ = tree.focus();
  on_choose_ = std::move(on_choose);
  first->shown = tree.create(nullptr, placed, first.get());
  tree.set_surface(first->shown, surface_kind::popup);
  // The menu's own window keeps the capture and the focus while submenus come and go: every
  // press and key reaches it, and a submenu's closing leaves them where they are.
  tree.set_capture(first->shown);
  tree.set_focus(first->shown);
  levels_.push_back(std::move(first));
}

void popup_menu::close() {
  if (levels_.empty()) return;
  on_choose_ = nullptr;
  window_tree* tree = tree_;
  tree_ = nullptr;
  // A tree destroyed first took the windows with it.
  if (tree_alive_.expired()) {
    levels_.clear();
    return;
  }
  window* own = levels_.front()->shown;
  const bool held_capture = tree->capture() == own;
  const bool held_focus = tree->focus() == own;
  while (!levels_.empty()) {
    tree->destroy(levels_.back()->shown);
    levels_.pop_back();
  }
  if (held_capture) tree->set_capture(tree->holds(previous_capture_) ? previous_capture_ : nullptr);
  if (held_focus && tree->holds(previous_focus_)) tree->set_focus(previous_focus_);
}

window* popup_menu::get_window(std::size_t at) const { return at < depth() ? levels_[at]->shown : nullptr; }

int popup_menu::highlighted(std::size_t at) const { return at < depth() ? levels_[at]->highlight : -1; }

rect popup_menu::item_rect(std::size_t index, std::size_t at) const {
  return at < levels_.size() ? levels_[at]->item_rect(index) : rect{};
}

int popup_menu::level_at(point p) const {
  for (std::size_t i = levels_.size(); i-- > 0;)
    if (contains(levels_[i]->shown->get_rect(), p)) return static_cast<int>(i);
  return -1;
}

void popup_menu::close_below(std::size_t at) {
  while (levels_.size() > at + 1) {
    tree_->destroy(levels_.back()->shown);
    levels_.pop_back();
  }
}

void popup_menu::rest_on(std::size_t at, int index) {
  level& here = *levels_[at];
  const bool open_already = levels_.size() > at + 1 && index == here.highlight;
  if (open_already) return;
  close_below(at);
  here.set_highlight(index);
  if (index >= 0 && here.items[static_cast<std::size_t>(index)].is_popup())
    open_submenu(at, static_cast<std::size_t>(index));
}

void popup_menu::open_submenu(std::size_t at, std::size_t index) {
  const level& parent = *levels_[at];
  const menu* inner = parent.items[index].popup.get();
  if (!inner || inner->empty()) return;
  auto next = std::make_unique<level>(*this, *inner);
  const rect beside = parent.shown->get_rect();
  // At the right of its parent while it fits there, else at its left; its first row level with
  // the popup item's.
  int32_t left = beside.right;
  if (left + next->width > bounds_.right) left = std::max(bounds_.left, beside.left - next->width);
  const rect placed = place_level(*next, left, beside.top + parent.item_rect(index).top - kMenuBorder);
  next->shown = tree_->create(nullptr, placed, next.get());
  tree_->set_surface(next->shown, surface_kind::popup);
  levels_.push_back(std::move(next));
}

void popup_menu::choose(std::size_t at, std::size_t index) {
  const int32_t command = levels_[at]->items[index].command;
  // The owner may open another menu, or go, in its answer: nothing of this one is used after it.
  chooser chosen = std::move(on_choose_);
  close();
  if (chosen) chosen(command);
}

void popup_menu::on_mouse(mouse_event event, point p) {
  if (!is_open()) return;
  const int at = level_at(p);
  int index = -1;
  if (at >= 0) {
    const level& under = *levels_[static_cast<std::size_t>(at)];
    const point origin = under.shown->screen_origin();
    index = under.item_at({p.x - origin.x, p.y - origin.y});
  }
  switch (event) {
    case mouse_event::move:
      if (at >= 0) rest_on(static_cast<std::size_t>(at), index);
      else levels_.back()->set_highlight(-1);
      return;
    case mouse_event::left_down:
    case mouse_event::right_down:
      if (at < 0) {
        close();
      } else if (index < 0) {
        // A press on an arrow strip scrolls its level by a row.
        level& under = *levels_[static_cast<std::size_t>(at)];
        const point origin = under.shown->screen_origin();
        under.scroll_by(under.strip_at({p.x - origin.x, p.y - origin.y}) * kMinItemHeight);
      } else {
        const auto level_index = static_cast<std::size_t>(at);
        if (levels_[level_index]->items[static_cast<std::size_t>(index)].is_popup()) rest_on(level_index, index);
        else choose(level_index, static_cast<std::size_t>(index));
      }
      return;
    case mouse_event::left_up: return;
  }
}

void popup_menu::on_key(uint32_t key, bool down) {
  if (!down || !is_open()) return;
  const std::size_t innermost = levels_.size() - 1;
  level& active = *levels_.back();
  const auto open_lit = [&] {
    open_submenu(innermost, static_cast<std::size_t>(active.highlight));
    if (levels_.size() > innermost + 1) levels_.back()->step_highlight(1);
  };
  const bool lit_popup =
      active.highlight >= 0 && active.items[static_cast<std::size_t>(active.highlight)].is_popup();
  switch (key) {
    case keys::kEscape:
      if (innermost > 0) close_below(innermost - 1);
      else close();
      return;
    case keys::kLeft:
      if (innermost > 0) close_below(innermost - 1);
      return;
    case keys::kUp: active.step_highlight(-1); return;
    case keys::kDown: active.step_highlight(1); return;
    case keys::kRight:
      if (lit_popup) open_lit();
      return;
    case keys::kReturn:
      if (lit_popup) open_lit();
      else if (active.highlight >= 0) choose(innermost, static_cast<std::size_t>(active.highlight));
      return;
    default: return;
  }
}

}  // namespace ui
