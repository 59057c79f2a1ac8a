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
constexpr colour kMenuFrameColour = rgb(128, 128, 128);
constexpr colour kSeparatorColour = rgb(190, 190, 190);

bool is_separator(const menu_item& item) { return item.command == 0; }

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

}  // namespace

popup_menu::~popup_menu() { close(); }

void popup_menu::open(window_tree& tree, const menu& items, point at, const rect& bounds, chooser on_choose) {
  close();
  if (items.empty()) return;
  items_ = items.items();
  const font f = popup_font();
  int32_t text_width = 0;
  int32_t y = kMenuBorder;
  tops_.clear();
  for (menu_item& item : items_) {
    tops_.push_back(y);
    if (is_separator(item)) {
      y += kSeparatorHeight;
      continue;
    }
    item.text = menu_text(item.text);
    const size extent = measure_text(f, item.text);
    text_width = std::max(text_width, extent.width);
    y += std::max(extent.height + kItemPadding, kMinItemHeight);
  }
  tops_.push_back(y);
  width_ = 2 * kMenuBorder + kCheckColumn + text_width + kTextRightMargin;
  const int32_t height = y + kMenuBorder;
  const int32_t left = place_within(at.x, width_, bounds.left, bounds.right);
  const int32_t top = place_within(at.y, height, bounds.top, bounds.bottom);

  tree_ = &tree;
  tree_alive_ = tree.lifetime();
  previous_capture_ = tree.capture();
  previous_focus_ = tree.focus();
  on_choose_ = std::move(on_choose);
  highlight_ = -1;
  window_ = tree.create(nullptr, {left, top, left + width_, top + height}, this);
  tree.set_capture(window_);
  tree.set_focus(window_);
}

void popup_menu::close() {
  window* gone = window_;
  if (!gone) return;
  window_ = nullptr;
  highlight_ = -1;
  on_choose_ = nullptr;
  window_tree* tree = tree_;
  tree_ = nullptr;
  // A tree destroyed first took the window with it.
  if (tree_alive_.expired()) return;
  const bool held_capture = tree->capture() == gone;
  const bool held_focus = tree->focus() == gone;
  tree->destroy(gone);
  if (held_capture) tree->set_capture(tree->holds(previous_capture_) ? previous_capture_ : nullptr);
  if (held_focus && tree->holds(previous_focus_)) tree->set_focus(previous_focus_);
}

rect popup_menu::item_rect(std::size_t index) const {
  if (index + 1 >= tops_.size()) return {};
  return {kMenuBorder, tops_[index], width_ - kMenuBorder, tops_[index + 1]};
}

int popup_menu::item_at(point p) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (contains(item_rect(i), p)) return is_separator(items_[i]) ? -1 : static_cast<int>(i);
  return -1;
}

void popup_menu::set_highlight(int index) {
  if (index == highlight_ || !window_) return;
  if (highlight_ >= 0) tree_->invalidate(window_, item_rect(static_cast<std::size_t>(highlight_)));
  highlight_ = index;
  if (highlight_ >= 0) tree_->invalidate(window_, item_rect(static_cast<std::size_t>(highlight_)));
}

void popup_menu::step_highlight(int direction) {
  const int count = static_cast<int>(items_.size());
  // From no highlight, Down starts at the first item and Up at the last.
  int at = highlight_ >= 0 ? highlight_ : direction > 0 ? -1 : count;
  for (int step = 0; step < count; ++step) {
    at = ((at + direction) % count + count) % count;
    if (!is_separator(items_[static_cast<std::size_t>(at)])) {
      set_highlight(at);
      return;
    }
  }
}

void popup_menu::choose(std::size_t index) {
  const int32_t command = items_[index].command;
  // The owner may open another menu, or go, in its answer: nothing of this one is used after it.
  chooser chosen = std::move(on_choose_);
  close();
  if (chosen) chosen(command);
}

void popup_menu::on_paint(canvas& dc) {
  if (!window_) return;
  const rect client = window_->client_rect();
  dc.fill_rect(client, kFaceColour);
  dc.frame_rect(client, kMenuFrameColour, kMenuFrame);
  const text_selection text(dc, popup_font(), kTextColour, align_left | align_top);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const rect r = item_rect(i);
    const int32_t middle = (r.top + r.bottom) / 2;
    if (is_separator(items_[i])) {
      dc.line({r.left + 1, middle}, {r.right - 1, middle}, pen{kSeparatorColour, 1});
      continue;
    }
    const bool lit = static_cast<int>(i) == highlight_;
    if (lit) dc.fill_rect(r, kHighlightColour);
    const colour ink = lit ? kHighlightTextColour : kTextColour;
    if (items_[i].checked) draw_check_mark(dc, r.left + 5, middle, ink);
    dc.set_text_colour(ink);
    const int32_t text_height = dc.text_extent(items_[i].text).height;
    dc.text_out(r.left + kCheckColumn, r.top + (r.height() - text_height) / 2, items_[i].text);
  }
}

void popup_menu::on_mouse(mouse_event event, uint32_t, point p) {
  if (!window_) return;
  const bool inside = contains(window_->client_rect(), p);
  switch (event) {
    case mouse_event::move: set_highlight(inside ? item_at(p) : -1); return;
    case mouse_event::left_down:
    case mouse_event::right_down:
      if (!inside) {
        close();
      } else if (const int index = item_at(p); index >= 0) {
        choose(static_cast<std::size_t>(index));
      }
      return;
    case mouse_event::left_up: return;
  }
}

void popup_menu::on_key(uint32_t key, bool down) {
  if (!down || !window_) return;
  switch (key) {
    case kKeyEscape: close(); return;
    case kKeyUp: step_highlight(-1); return;
    case kKeyDown: step_highlight(1); return;
    case kKeyReturn:
      if (highlight_ >= 0) choose(static_cast<std::size_t>(highlight_));
      return;
    default: return;
  }
}

}  // namespace ui
