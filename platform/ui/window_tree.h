// The virtual window tree of one editor: the child windows that the panel's visual objects stand
// on, kept as plain data. A backend (the X11 window, the off-screen renderer of the tests) feeds
// it mouse, key and timer input and has it paint its invalid areas into a canvas. It owns no
// system resource; everything runs on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/canvas.h"

namespace ui {

bool contains(const rect& r, point p);
// The smallest rectangle holding both; an empty one adds nothing.
rect unite(const rect& a, const rect& b);
rect offset(const rect& r, int32_t dx, int32_t dy);
// Where a top-level window of that extent starts along one axis, from its wanted start: moved
// back, never forward, so that it ends by high, but not back past low.
int32_t place_within(int32_t at, int32_t extent, int32_t low, int32_t high);
// The font of the tree's own top-level windows (menus, tool tips).
font popup_font();
// The character that starts at text[at] in UTF-8, at moved past it; 0, with at moved one byte,
// for a malformed or cut-off sequence.
uint32_t next_utf8_character(std::string_view text, std::size_t& at);

enum class mouse_event { left_down, left_up, move, right_down };

// Where a top-level window is shown. On the main surface (the editor's window, the panel's
// picture) by default; a popup (a menu level, a drop-down list, a tool tip) or a dialog (a
// frame) on a surface of its own, which the backend shows as a window of its own on the screen:
// it is not cut to the main surface's size.
enum class surface_kind { main, popup, dialog };

// What a window asks of the object it stands for. Points are in the window's client coordinates.
class window_handler {
 public:
  virtual ~window_handler() = default;
  // dc's origin is the client area's top-left; its clip box is the area to paint.
  virtual void on_paint(canvas& dc) {}
  virtual void on_mouse(mouse_event event, uint32_t key_flags, point p) {}
  // The modifier keys held are the tree's key_flags().
  virtual void on_key(uint32_t key, bool down) {}
  virtual void on_char(uint32_t character) {}
  // A turn of the wheel (120 a notch, positive forward); false passes it to the parent window.
  virtual bool on_wheel(int32_t delta, uint32_t key_flags, point p) { return false; }
  virtual void on_timer(int32_t id) {}
  virtual void on_focus(bool gained) {}
  // The tool tip text at the point and the tool's area (client coordinates) that the tip stays up
  // over, or false for no tip there.
  virtual bool tool_text(point p, std::string& text, rect& area) { return false; }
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
  surface_kind surface() const { return surface_; }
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
  // A passive window (a tool tip) is never hit by the mouse and never holds the capture or focus.
  bool passive_ = false;
  surface_kind surface_ = surface_kind::main;
  rect invalid_;
};

class tool_tip;

// The native window system under a tree (the editor's X window), for windows of other programs'
// toolkits: a hosted plug-in's editor draws into a native child that the host makes for it.
class native_host {
 public:
  virtual ~native_host() = default;
  // A shown native child at r (tree coordinates), its id; 0 when none can be made.
  virtual uintptr_t create_child(const rect& r) = 0;
  virtual void move_child(uintptr_t child, const rect& r) = 0;
  virtual void destroy_child(uintptr_t child) = 0;
};

class window_tree {
 public:
  window_tree();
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
  // now covers are repainted (for a top-level window, what it covered of those below, and itself).
  void set_rect(window* w, const rect& r);
  // Moves by the delta without sizing, z-order change or redraw.
  void move_by(window* w, int32_t dx, int32_t dy);
  // To the top of its siblings' z-order, wholly invalid unless it was there already.
  void raise(window* w);
  void show(window* w, bool visible);
  void set_passive(window* w) { w->passive_ = true; }
  // r in client coordinates, clipped to the client area.
  void invalidate(window* w, const rect& r);
  void invalidate(window* w) { invalidate(w, w->client_rect()); }
  // Paints every invalid area of the shown windows, parents before children and children back
  // to front, each clipped to what its ancestors show, then marks them valid.
  void paint(canvas& target);
  // Paints r of the window at once, whether invalid or not (children over it included).
  void paint_now(window* w, const rect& r, canvas& target);
  // What waits for a paint on the main surface, in tree coordinates: each shown window's invalid
  // area cut to what its ancestors show, overlapping pieces joined, and every piece joined into one
  // past a few.
  std::vector<rect> invalid_areas() const;
  // Paints r (tree coordinates) of every top-level window of the main surface back to front,
  // clipped to r, just as a paint of the whole surface paints those pixels, and marks the windows
  // it painted valid.
  void paint_area(canvas& target, const rect& r);

  // A top-level window's surface; set once, after create.
  void set_surface(window* w, surface_kind kind) { w->surface_ = kind; }
  // The shown top-level windows on surfaces of their own, back to front.
  std::vector<window*> own_surfaces() const;
  // True when any of them waits for a paint.
  bool own_surfaces_wait() const;
  // Paints the top-level window w of its own surface into target, whose 0,0 is w's top-left:
  // all of it, or only what waits for a paint; returns the rectangles painted (target's
  // coordinates).
  std::vector<rect> paint_surface(window* w, canvas& target, bool everything);
  // The screen in tree coordinates, that popups and dialogs are kept on (empty: none known, and
  // each keeps to the bounds its opener gives).
  void set_screen_area(const rect& r) { screen_area_ = r; }
  const rect& screen_area() const { return screen_area_; }
  // The screen where one is known, else the fallback.
  rect popup_bounds(const rect& fallback) const { return screen_area_.empty() ? fallback : screen_area_; }

  // The mouse, in tree coordinates. Goes to the capture window when there is one, else to the
  // topmost shown window under the point. A move with no capture also keeps the tool tip (below).
  void mouse(mouse_event event, uint32_t key_flags, point p);
  // The wheel goes to the window under the point, or up its ancestors to the first that takes it.
  void wheel(int32_t delta, uint32_t key_flags, point p);
  // The pointer left the tree's windows: no tip stays up or comes.
  void mouse_left();
  void set_capture(window* w) {
    if (!w || !w->passive_) capture_ = w;
  }
  void release_capture() { capture_ = nullptr; }
  window* capture() const { return capture_; }
  // The topmost shown window under the point that is not passive.
  window* window_at(point p) const;

  // Keys and characters go to the focus window; key_flags are the modifier keys held.
  void key(uint32_t key, bool down, uint32_t key_flags = 0);
  void character(uint32_t character, uint32_t key_flags = 0);
  // A key press and the character it types (0 for none): the character goes where the press
  // went, and not on when the press moved the focus (a menu that the key closed).
  void key_typed(uint32_t key, uint32_t character, uint32_t key_flags = 0);
  // The key flags of the input in hand (or the last one): what a handler asks to know whether
  // Shift is held, as the system's key state answers.
  uint32_t key_flags() const { return key_flags_; }
  // Tells the window losing the focus, then the one gaining it. A passive window is refused.
  void set_focus(window* w);
  window* focus() const { return focus_; }

  // Timers on the tree's scripted clock, in milliseconds. Setting an id again restarts it.
  void set_timer(window* w, int32_t id, int32_t period_ms);
  void kill_timer(window* w, int32_t id);
  // Moves the clock on; every timer due fires once per period passed, in order of due time.
  void advance(int64_t ms);
  int64_t now() const { return now_; }

  // The tool under a tree point: the window under it, the tip's text and the tool's area in tree
  // coordinates. Tips wrap at this width.
  static constexpr int32_t kTipMaxWidth = 128;
  struct tool {
    window* owner = nullptr;
    std::string text;
    rect area;
  };
  bool tool_tip_at(point p, tool& found);
  // Tool tips as the system's tool tip control shows them: when the pointer rests over a tool
  // for this long (moves over it restart the wait), its tip appears near the pointer and stays
  // until the pointer leaves the tool's area, a button or key is pressed, or the tool's window goes.
  static constexpr int64_t kTipDelayMs = 500;
  // The tip on show, or null.
  const tool_tip* shown_tip() const;

  // A message box with an information icon; the backend shows it (none set: it is dropped).
  std::function<void(const std::string&)> on_message_box;
  void message_box(const std::string& text) {
    if (on_message_box) on_message_box(text);
  }

  // The backend's native windows, while it shows the tree; null off screen.
  void set_native_host(native_host* host) { native_host_ = host; }
  native_host* get_native_host() const { return native_host_; }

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

  native_host* native_host_ = nullptr;
  std::vector<window*>& siblings_of(window* w) { return w->parent_ ? w->parent_->children_ : top_; }
  void forget(window* w);
  // A top-level window that goes, moves or hides no longer covers r of the ones below it.
  void uncover_below(const window* w, const rect& r);
  void add_invalid_areas(const window* w, point origin, rect clip, std::vector<rect>& areas) const;
  // The pointer moved to p with no capture: the tip stays, goes or waits for the pointer to rest.
  void hover(point p);
  void hide_tip();
  void show_tip();
  // shift: the tree point at target's 0,0.
  void paint_window(window* w, const rect& area, canvas& target, rect clip, bool invalid_only, point shift = {});
  window* window_at_in(const std::vector<window*>& list, point p, point origin) const;

  std::vector<std::unique_ptr<window>> windows_;
  std::vector<window*> top_;
  std::vector<timer> timers_;
  canvas* screen_ = nullptr;
  rect screen_area_;
  window* capture_ = nullptr;
  window* focus_ = nullptr;
  uint32_t key_flags_ = 0;
  int64_t now_ = 0;
  // The tool the pointer is over, the pointer's place and when its tip is due (-1: none waits).
  tool hovered_;
  point pointer_;
  int64_t tip_due_ = -1;
  std::unique_ptr<tool_tip> tip_;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace ui
