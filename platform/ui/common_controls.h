// The panel's common controls, drawn on the canvas in a plain flat style: a push button, an edit
// box, a drop-down list, a vertical trackbar and an up-down control. Each keeps its state whether
// or not it has a window; its owner attaches the window it stands on and hands it that window's
// paint and input. What the user does comes back through the callbacks. GUI thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/keys.h"
#include "platform/ui/window_tree.h"

namespace ui {

// Colours of the flat style.
namespace flat {
constexpr colour kFace = rgb(225, 225, 225);
constexpr colour kPressedFace = rgb(190, 190, 190);
constexpr colour kFrame = rgb(112, 112, 112);
constexpr colour kField = rgb(255, 255, 255);
constexpr colour kReadOnlyField = rgb(240, 240, 240);
constexpr colour kText = rgb(0, 0, 0);
constexpr colour kDisabledText = rgb(140, 140, 140);
constexpr colour kSelection = rgb(0, 120, 215);
constexpr colour kSelectionText = rgb(255, 255, 255);
constexpr colour kTick = rgb(80, 80, 80);
}  // namespace flat

class control {
 public:
  virtual ~control() = default;

  // The window it draws in and takes input from; null while its owner has none.
  void attach(window* w);
  window* get_window() const { return window_; }
  void set_font(const font& f);
  const font& get_font() const { return font_; }
  void set_enabled(bool enabled);
  bool enabled() const { return enabled_; }

  virtual void paint(canvas& dc) {}
  virtual void mouse(mouse_event event, uint32_t key_flags, point p) {}
  virtual void key(uint32_t key, bool down) {}
  virtual void character(uint32_t character) {}
  virtual void focus(bool gained) {}
  virtual void timer(int32_t id) {}
  // The control is going off screen: give back the capture and close what it opened.
  virtual void detach() { attach(nullptr); }

 protected:
  void invalidate();
  rect client() const { return window_ ? window_->client_rect() : rect{}; }
  bool has_focus() const { return window_ && window_->tree().focus() == window_; }
  uint32_t held_keys() const { return window_ ? window_->tree().key_flags() : 0; }
  void capture();
  void release();
  // The dotted frame of the control with the focus.
  void draw_focus(canvas& dc, const rect& r);

 private:
  window* window_ = nullptr;
  font font_ = popup_font();
  bool enabled_ = true;
};

class push_button : public control {
 public:
  void set_caption(std::string caption);
  const std::string& caption() const { return caption_; }
  bool pressed() const { return pressed_; }

  void paint(canvas& dc) override;
  void mouse(mouse_event event, uint32_t key_flags, point p) override;
  void key(uint32_t key, bool down) override;
  void detach() override;

  // Down at the press (mouse or space), up at the release, wherever the pointer is then.
  std::function<void(bool down)> on_press;

 private:
  void set_pressed(bool pressed);

  std::string caption_;
  bool pressed_ = false;
  bool mouse_held_ = false;
};

class edit_box : public control {
 public:
  void set_text(std::string text);
  const std::string& text() const { return text_; }
  void set_read_only(bool read_only);
  bool read_only() const { return read_only_; }
  // The selected bytes, [first, second); empty when both are the caret.
  std::pair<std::size_t, std::size_t> selection() const;
  static constexpr int32_t kMargin = 1;

  void paint(canvas& dc) override;
  // A press places the caret (Shift: extends the selection), a drag selects; the press that
  // brought the focus keeps everything selected.
  void mouse(mouse_event event, uint32_t key_flags, point p) override;
  // Left, Right, Home, End (Shift extends the selection), BackSpace, Delete, Return, Escape; Up
  // and Down go to on_arrow.
  void key(uint32_t key, bool down) override;
  // Printable characters replace the selection; the text is 8-bit, so wider characters are
  // not typed.
  void character(uint32_t character) override;
  // Gaining the focus selects everything.
  void focus(bool gained) override;

  std::function<void()> on_change;  // the user changed the text
  std::function<void()> on_enter;
  std::function<void()> on_escape;
  std::function<void(bool gained)> on_focus;
  std::function<void(int direction)> on_arrow;  // +1 Up, -1 Down

 private:
  void replace_selection(const std::string& with);
  void move_caret(std::size_t to, bool extend);
  std::size_t offset_at(int32_t x) const;
  int32_t text_x() const { return kMargin + 1 - scroll_; }
  void keep_caret_visible();

  std::string text_;
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;
  int32_t scroll_ = 0;  // pixels of text scrolled out at the left
  bool read_only_ = false;
  bool mouse_held_ = false;
  // The focus came and nothing was done since: the press that brought it keeps the selection.
  bool fresh_focus_ = false;
};

class drop_down_list : public control {
 public:
  drop_down_list();
  ~drop_down_list() override;

  void clear();
  void add_item(std::string text);
  const std::vector<std::string>& items() const { return items_; }
  // -1 for none; an index out of the list selects none.
  void select(int index);
  int selected() const { return selected_; }

  // The list shows below the face as a top-level window that holds the capture and the focus.
  void open();
  void close();
  bool is_open() const;
  window* list_window() const;
  // The row of an item in the list window's client coordinates.
  rect item_rect(int index) const;
  static constexpr int32_t kMaxRows = 8;
  static constexpr int32_t kArrowWidth = 14;
  // The width of a face that shows the widest item whole in the font (kept until the items or the
  // font change).
  int32_t fitting_width(const font& f) const;

  void paint(canvas& dc) override;
  // A press on the face opens the list (closes it when open).
  void mouse(mouse_event event, uint32_t key_flags, point p) override;
  // Closed: Up and Down choose the item before or after; Return or Space opens the list.
  void key(uint32_t key, bool down) override;
  void detach() override;

  // The user chose an item (the selection has changed to it).
  std::function<void(int index)> on_select;

 private:
  class list_view;
  friend class list_view;
  int32_t row_height() const;
  void choose(int index);

  std::vector<std::string> items_;
  mutable int32_t fitted_width_ = -1;  // -1: not measured since the items changed
  mutable font fitted_font_;
  int selected_ = -1;
  int first_shown_ = 0;
  std::unique_ptr<list_view> list_;
};

// A control that shows a position within a range, kept inside it (the ends may come in either
// order; the position lies between them).
class ranged_control : public control {
 public:
  void set_range(int32_t lowest, int32_t highest);
  int32_t lowest() const { return lowest_; }
  int32_t highest() const { return highest_; }
  void set_position(int32_t position);
  int32_t position() const { return position_; }

 protected:
  int32_t lowest_ = 0;
  int32_t highest_ = 100;
  int32_t position_ = 0;
};

// The lowest position at the top; a range given high to low is taken low to high.
class trackbar : public ranged_control {
 public:
  void set_range(int32_t lowest, int32_t highest) {
    ranged_control::set_range(std::min(lowest, highest), std::max(lowest, highest));
  }
  void set_tick_frequency(int32_t every) { tick_frequency_ = every; }
  // A Page key or a press on the channel moves this far; a fifth of the range by default.
  int32_t page_size() const { return std::max((highest_ - lowest_) / 5, 1); }
  // The thumb, in client coordinates: the lowest position at the top.
  rect thumb_rect() const;
  static constexpr int32_t kThumbHeight = 10;
  static constexpr int32_t kMargin = 8;  // from the ends of the window to the ends of the channel

  void paint(canvas& dc) override;
  // The thumb follows a drag; a press on the channel beside the thumb moves a page towards it.
  void mouse(mouse_event event, uint32_t key_flags, point p) override;
  // Up/Left one less, Down/Right one more, Page Up/Down a page, Home and End the ends.
  void key(uint32_t key, bool down) override;
  void detach() override;

  std::function<void(int32_t position)> on_scroll;  // the user moved the thumb
  std::function<void(bool begun)> on_drag;          // the press and the release of the mouse

 private:
  int32_t position_at(int32_t y) const;
  void move_to(int32_t position);

  int32_t tick_frequency_ = 10;
  bool dragging_ = false;
  int32_t grab_ = 0;  // the press's distance from the thumb's top
};

// A range given high to low turns the arrows round.
class up_down : public ranged_control {
 public:
  // One step up (+1) or down (-1), from the buddy's number when there is one, kept in the range.
  void step(int direction);
  static constexpr int32_t kRepeatTimer = 1;
  static constexpr int32_t kRepeatDelayMs = 400;
  static constexpr int32_t kRepeatPeriodMs = 100;

  void paint(canvas& dc) override;
  // A press on the upper half steps up, on the lower half down, repeating while held.
  void mouse(mouse_event event, uint32_t key_flags, point p) override;
  void key(uint32_t key, bool down) override;
  void timer(int32_t id) override;
  void detach() override;

  // The number the buddy shows, read before each step; none: the position stands.
  std::function<int32_t()> buddy_value;
  std::function<void(int32_t position)> on_scroll;

 private:
  void stop_repeat();

  int held_ = 0;  // the direction of the arrow held down, 0 for none
};

}  // namespace ui
