#include "platform/ui/popup_menu.h"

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

  rect item_rect(std::size_t index) const {
    if (index + 1 >= tops.size()) return {};
    return {kMenuBorder, tops[index], width - kMenuBorder, tops[index + 1]};
  }

  // The item under a client point that can be lit (no separator); -1 for none.
  int item_at(point p) const {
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
        return;
      }
    }
  }

  void on_paint(canvas& dc) override {
    if (!shown) return;
    const rect client = shown->client_rect();
    dc.fill_rect(client, kFaceColour);
    dc.frame_rect(client, kMenuFrameColour, kMenuFrame);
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
  }

  void on_mouse(mouse_event event, uint32_t, point p) override {
    if (!shown) return;
    const point origin = shown->screen_origin();
    owner_.on_mouse(event, {p.x + origin.x, p.y + origin.y});
  }

  void on_key(uint32_t key, bool down) override { owner_.on_key(key, down); }

  popup_menu& owner_;
  std::vector<menu_item> items;
  std::vector<int32_t> tops;  // of each item, in client coordinates; one more for the bottom
  int32_t width = 0;
  int32_t height = 0;
  window* shown = nullptr;
  int highlight = -1;
};

popup_menu::popup_menu() = default;

popup_menu::~popup_menu() { close(); }

void popup_menu::open(window_tree& tree, const menu& items, point at, const rect& bounds, chooser on_choose) {
  close();
  if (items.empty()) return;
  auto first = std::make_unique<level>(*this, items);
  const int32_t left = place_within(at.x, first->width, bounds.left, bounds.right);
  const int32_t top = place_within(at.y, first->height, bounds.top, bounds.bottom);

  tree_ = &tree;
  tree_alive_ = tree.lifetime();
  bounds_ = bounds;
  previous_capture_ = tree.capture();
  previous_focus_ = tree.focus();
  on_choose_ = std::move(on_choose);
  first->shown = tree.create(nullptr, {left, top, left + first->width, top + first->height}, first.get());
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
  const int32_t top = place_within(beside.top + parent.item_rect(index).top - kMenuBorder, next->height,
                                   bounds_.top, bounds_.bottom);
  next->shown = tree_->create(nullptr, {left, top, left + next->width, top + next->height}, next.get());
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
      } else if (index >= 0) {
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
    case kKeyEscape:
      if (innermost > 0) close_below(innermost - 1);
      else close();
      return;
    case kKeyLeft:
      if (innermost > 0) close_below(innermost - 1);
      return;
    case kKeyUp: active.step_highlight(-1); return;
    case kKeyDown: active.step_highlight(1); return;
    case kKeyRight:
      if (lit_popup) open_lit();
      return;
    case kKeyReturn:
      if (lit_popup) open_lit();
      else if (active.highlight >= 0) choose(innermost, static_cast<std::size_t>(active.highlight));
      return;
    default: return;
  }
}

}  // namespace ui
