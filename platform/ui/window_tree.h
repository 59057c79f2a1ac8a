// The virtual window tree of one editor: the child windows that the panel's visual objects stand
// on, kept as plain data. A backend (the X11 window, the off-screen renderer of the tests) feeds
// it mouse, key and timer input and has it paint its invalid areas into a canvas. It owns no
// system resource; everything runs on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"

namespace ui {

bool contains(const rect& r, point p);
// The smallest rectangle holding both; an empty one adds nothing.
rect unite(const rect& a, const rect& b);
rect offset(const rect& r, int32_t dx, int32_t dy);

enum class mouse_event { left_down, left_up, move, right_down };

// What a window asks of the object it stands for. Points are in the window's client coordinates.
class window_handler {
 public:
  virtual ~window_handler() = default;
  // dc's origin is the client area's top-left; its clip box is the area to paint.
  virtual void on_paint(canvas& dc) {}
  virtual void on_mouse(mouse_event event, uint32_t key_flags, point p) {}
  virtual void on_key(uint32_t key, bool down) {}
  virtual void on_char(uint32_t character) {}
  virtual void on_timer(int32_t id) {}
  virtual void on_focus(bool gained) {}
  // The tool tip text at the point, or false for no tip there.
  virtual bool tool_text(point p, std::string& text) { return false; }
};

class window_tree;

class window {
 public:
  window(window_tree& tree, window* parent, const rect& r, window_handler* handler)
      : tree_(tree), parent_(parent), rect_(r), handler_(handler) {}
  window(const window&) = delete;
  window& operator=(const window&) = delete;

  window_tree& tree() { return tree_; }
  window* parent() const { return parent_; }
  // Back to front: the last child is at the top of the z-order.
  const std::vector<window*>& children() const { return children_; }
  window_handler* handler() const { return handler_; }
  // In the parent's client coordinates (the tree's for a top-level window).
  const rect& get_rect() const { return rect_; }
  rect client_rect() const { return {0, 0, rect_.width(), rect_.height()}; }
  bool visible() const { return visible_; }
  // Visible itself and every ancestor.
  bool shown() const;
  // The client area's top-left in the tree's coordinates.
  point screen_origin() const;
  // The part of the client area that waits for a paint (empty when none), in client coordinates.
  const rect& invalid_area() const { return invalid_; }

 private:
  friend class window_tree;
  window_tree& tree_;
  window* parent_;
  std::vector<window*> children_;
  rect rect_;
  window_handler* handler_;
  bool visible_ = true;
  rect invalid_;
};

class window_tree {
 public:
  window_tree() = default;
  ~window_tree();
  window_tree(const window_tree&) = delete;
  window_tree& operator=(const window_tree&) = delete;

  // A new window at the top of its parent's z-order (or among the top-level ones), visible and
  // wholly invalid. The tree owns it until destroy.
  window* create(window* parent, const rect& r, window_handler* handler);
  // Destroys the window and every descendant; the capture, focus and timers they held go. What a
  // top-level window covered of the top-level windows below it is repainted.
  void destroy(window* w);
  // True while the window is in the tree (not destroyed).
  bool holds(const window* w) const;
  // Moves and sizes without a z-order change; the parent's areas that the window covered and
  // now covers are repainted.
  void set_rect(window* w, const rect& r);
  // Moves by the delta without sizing, z-order change or redraw.
  void move_by(window* w, int32_t dx, int32_t dy);
  void raise(window* w);
  void show(window* w, bool visible);
  // r in client coordinates, clipped to the client area.
  void invalidate(window* w, const rect& r);
  void invalidate(window* w) { invalidate(w, w->client_rect()); }
  // Paints every invalid area of the shown windows, parents before children and children back
  // to front, each clipped to what its ancestors show, then marks them valid.
  void paint(canvas& target);
  // Paints r of the window at once, whether invalid or not (children over it included).
  void paint_now(window* w, const rect& r, canvas& target);

  // The mouse, in tree coordinates. Goes to the capture window when there is one, else to the
  // topmost shown window under the point.
  void mouse(mouse_event event, uint32_t key_flags, point p);
  void set_capture(window* w) { capture_ = w; }
  void release_capture() { capture_ = nullptr; }
  window* capture() const { return capture_; }
  window* window_at(point p) const;

  // Keys and characters go to the focus window.
  void key(uint32_t key, bool down);
  void character(uint32_t character);
  // A key press and the character it types (0 for none): the character goes where the press
  // went, and not on when the press moved the focus (a menu that the key closed).
  void key_typed(uint32_t key, uint32_t character);
  // Tells the window losing the focus, then the one gaining it.
  void set_focus(window* w);
  window* focus() const { return focus_; }

  // Timers on the tree's scripted clock, in milliseconds. Setting an id again restarts it.
  void set_timer(window* w, int32_t id, int32_t period_ms);
  void kill_timer(window* w, int32_t id);
  // Moves the clock on; every timer due fires once per period passed, in order of due time.
  void advance(int64_t ms);
  int64_t now() const { return now_; }

  // The tool tip at a tree point: the text of the window under it. Tips wrap at this width.
  static constexpr int32_t kTipMaxWidth = 128;
  bool tool_tip_at(point p, std::string& text);

  // A message box with an information icon; the backend shows it (none set: it is dropped).
  std::function<void(const std::string&)> on_message_box;
  void message_box(const std::string& text) {
    if (on_message_box) on_message_box(text);
  }

  const std::vector<window*>& top_level() const { return top_; }
  // The canvas the backend shows, where immediate repaints go; none: they wait for paint().
  void set_screen(canvas* screen) { screen_ = screen; }
  canvas* screen() const { return screen_; }
  // Expires when the tree is destroyed, so that an object that outlives it knows its windows went
  // with it.
  std::weak_ptr<const void> lifetime() const { return alive_; }

 private:
  struct timer {
    window* owner;
    int32_t id;
    int32_t period;
    int64_t due;
  };

  std::vector<window*>& siblings_of(window* w) { return w->parent_ ? w->parent_->children_ : top_; }
  void forget(window* w);
  void paint_window(window* w, const rect& area, canvas& target, rect clip, bool invalid_only);
  window* window_at_in(const std::vector<window*>& list, point p, point origin) const;

  std::vector<std::unique_ptr<window>> windows_;
  std::vector<window*> top_;
  std::vector<timer> timers_;
  canvas* screen_ = nullptr;
  window* capture_ = nullptr;
  window* focus_ = nullptr;
  int64_t now_ = 0;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace ui
