// The editor's X11 window: one child window inside the window a host gives, with a display
// connection of its own. Everything here runs on the thread that opens the window (the host's
// GUI thread); the connection is never shared, so the plug-in needs no XInitThreads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/window_tree.h"

namespace ui {

// Modifier bits of input events.
enum modifier : uint32_t {
  modifier_shift = 1u << 0,
  modifier_control = 1u << 1,
  modifier_alt = 1u << 2,
  modifier_left_button = 1u << 8,
  modifier_middle_button = 1u << 9,
  modifier_right_button = 1u << 10,
};

enum class mouse_button { left, middle, right };

// A top-level window of the listener's on a surface of its own, shown in an X window of its own
// beside the editor's: r in the editor's window's coordinates (it may lie outside that window).
struct own_surface {
  uintptr_t key = 0;  // the listener's name for it, never 0
  rect r;
  // A dialog's frame: a window the window manager frames and may move, transient for the host's.
  // Otherwise a menu level, a list or a tip: placed by the editor alone (override-redirect).
  bool dialog = false;
};

struct x11_surface;

// What the window hands on: painting and input. Coordinates are window pixels, top left 0,0: the
// editor's window's, for the input in the windows of their own too.
class window_listener {
 public:
  virtual ~window_listener() = default;
  // Paints into the surface, which has the window's size and holds what the last paint left:
  // all of it when everything is set (the first paint after open), else only what changed. Each
  // rectangle painted goes into changed; only those are sent to the server.
  virtual void paint(canvas& surface, bool everything, std::vector<rect>& changed) = 0;
  virtual void mouse_down(mouse_button button, int32_t x, int32_t y, uint32_t modifiers) {}
  virtual void mouse_up(mouse_button button, int32_t x, int32_t y, uint32_t modifiers) {}
  virtual void mouse_move(int32_t x, int32_t y, uint32_t modifiers) {}
  // The pointer left the window.
  virtual void mouse_left() {}
  // Steps of the wheel: positive away from the user.
  virtual void mouse_wheel(int32_t steps, int32_t x, int32_t y, uint32_t modifiers) {}
  // The key's X keysym, and the text it types (empty for keys that type nothing). Shift+Tab
  // (ISO_Left_Tab) types a tab, whatever the keymap says.
  virtual void key_down(uint32_t keysym, const std::string& text, uint32_t modifiers) {}
  virtual void key_up(uint32_t keysym, uint32_t modifiers) {}
  virtual void focus_changed(bool focused) {}
  // The shown windows on surfaces of their own, back to front, asked at every pump.
  virtual void own_surfaces(std::vector<own_surface>& shown) {}
  // Paints the surface of that key, as paint does the editor's window's.
  virtual void paint_own(uintptr_t key, canvas& surface, bool everything, std::vector<rect>& changed) {}
  // The window manager asks to close a dialog's window.
  virtual void close_own(uintptr_t key) {}
  // The window manager moved a dialog's window: its top-left now, in the editor's window's
  // coordinates.
  virtual void own_moved(uintptr_t key, point top_left) {}
  // Where the screen lies, in the window's coordinates: told at open and whenever the window is
  // found to have moved on the screen (by the pointer's events).
  virtual void screen_area(const rect& area) {}
};

// The root window of $DISPLAY's default screen, 0 without a display: the parent for an editor
// that a host shows on a window of its own.
uintptr_t default_root_window();

class x11_window : public native_host {
 public:
  x11_window();
  ~x11_window() override;
  x11_window(const x11_window&) = delete;
  x11_window& operator=(const x11_window&) = delete;

  // Opens the display named by $DISPLAY and maps a width x height child of parent there. False,
  // with the reason in error and nothing left open, when there is no display, the parent is not
  // a window, the visual is not 24- or 32-bit TrueColor, or the size is not positive.
  bool open(uintptr_t parent, int32_t width, int32_t height, window_listener* listener, std::string& error);
  // True when the last open failed because the server said the parent is no window.
  bool parent_was_refused() const { return parent_refused_; }
  // Handles the events that have arrived, without waiting, and repaints when asked to. A button
  // press asks X for the keyboard focus for the window, as hosts need not pass it on.
  void pump();
  // Asks the listener for a paint at the next pump.
  void invalidate() { needs_paint_ = true; }
  // Destroys the window and closes the connection; nothing of either remains.
  void close();
  bool is_open() const { return display_ != nullptr; }
  // The window's X id, 0 while closed.
  uintptr_t id() const;
  // How many requests the connection has sent since open (0 while closed): a pump with nothing
  // to read or draw sends none, and waits for no answer.
  uint64_t requests_sent() const;

  // Native children of the window, on its connection, for the editors of other programs' toolkits
  // (which reach them through their own connections: a made child exists on the server already).
  uintptr_t create_child(const rect& r) override;
  void move_child(uintptr_t child, const rect& r) override;
  void destroy_child(uintptr_t child) override;
  // The children of a window on the server, as this window's connection sees them (another
  // connection's windows among them); empty while closed.
  std::vector<uintptr_t> children_of(uintptr_t window);

 private:
  struct x_state;

  void dispatch(const void* event);
  // Handles the events the server sent; false when there was nothing to read.
  bool read_events();
  // Paints what is asked, the windows of their own too, and queues it for sending.
  void draw_asked();
  void paint();
  void paint_own(x11_surface& own);
  // Makes, moves and destroys the windows of their own as the listener lists them.
  void sync_own_surfaces();
  void show_as_dialog(uintptr_t window, const rect& on_root);
  void tell_screen_area();
  // A pointer event at root_x,root_y that is x,y in the window's coordinates (the server's own
  // events only: another client's sent ones need not say where the root lies).
  void learn_origin(int root_x, int root_y, int x, int y);

  std::unique_ptr<x_state> x_;
  void* display_ = nullptr;
  window_listener* listener_ = nullptr;
  canvas surface_;
  bool needs_paint_ = false;
  // Nothing was painted since open: the first paint paints and sends the whole surface.
  bool paint_everything_ = false;
  // What the server lost of the window (exposed) since the last paint: sent again from the surface.
  rect exposed_;
  bool parent_refused_ = false;
  uint64_t first_request_ = 0;
};

}  // namespace ui
