// A dialog's frame on a window tree: a top-level window with a caption bar (the title and a close
// box) over a client window that its owner fills, with a handler of its own or with child windows.
// The mouse moves it by its caption, inside the bounds it was given. Nothing here waits: closing
// (the close box, Escape) only calls on_close, and the owner destroys the frame when it likes.
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/window_tree.h"

namespace ui {

class control;

class frame_window : public window_handler {
 public:
  // Opens at once, centred in bounds (tree coordinates) as far as it fits there, its client area
  // client_size large, on a surface of its own; where the tree knows the screen, the frame is
  // kept on it and its caption drags it there, else inside bounds. The client window takes the
  // focus. A modal frame lays a window over the bounds below it, so that the windows under it
  // hear no mouse while it is open.
  frame_window(window_tree& tree, std::string title, size client_size, const rect& bounds, bool modal = false);
  ~frame_window() override;
  frame_window(const frame_window&) = delete;
  frame_window& operator=(const frame_window&) = delete;

  // The outer window and the client window, null once the tree has gone.
  window* get_window() const;
  window* client() const;
  // The paint and input of the client area, except Escape, which closes the frame. A frame given
  // ownership deletes the handler before its windows, so that controls can detach from them.
  void set_client_handler(window_handler* handler);
  void set_client_handler(std::unique_ptr<window_handler> owned);
  window_handler* client_handler() const { return client_handler_; }
  // A common control on a new child window of the client at r (client coordinates), which hands
  // the window's paint and input to it, all but Escape, which closes the frame. The control must
  // stand while the frame's windows do (an owned client handler that holds it does).
  window* add_control(control& c, const rect& r);
  // Tab and Shift+Tab in the client or a control move the focus through the controls in the order
  // they were added, with the client's own windows given here among them.
  void add_tab_stop(window* w);
  void focus_next(int direction);
  // What the frame does with a key in any of its windows: Escape closes, Tab moves on; true when
  // the key was one of them. A child window with a handler of the owner's own asks it first.
  bool frame_key(uint32_t key, bool down);

  const std::string& title() const { return title_; }
  // The top-left of the outer window, moved back inside the bounds (the screen, where the tree
  // knows it) as far as the frame fits.
  void move_to(point top_left);
  const rect& bounds() const { return bounds_; }

  // What the close box and Escape do: calls on_close, or hides the frame when there is none. The
  // frame may be destroyed inside on_close; nothing of it is used after.
  void close();
  // Hides the windows and gives the focus and the capture back to whoever held them when the
  // frame opened. The windows stay until the destructor, so a handler in the middle of a call
  // (a button whose press closed the dialog) can finish it.
  void hide();
  bool hidden() const { return hidden_; }
  std::function<void()> on_close;

  // In the outer window's client coordinates.
  rect caption_rect() const;
  rect close_box_rect() const;
  // The outer window's size for a client area of that size.
  static size outer_size(size client_size);
  static constexpr int32_t kBorder = 1;
  static constexpr int32_t kCaptionHeight = 20;
  static constexpr int32_t kCloseBoxSize = 16;
  static constexpr colour kCaptionColour = rgb(0, 84, 153);
  static constexpr colour kCaptionTextColour = rgb(255, 255, 255);
  static constexpr colour kFaceColour = rgb(240, 240, 240);
  static constexpr colour kBorderColour = rgb(100, 100, 100);

  // The outer window's own paint and input: the caption drag, the close box, Escape.
  void on_paint(canvas& dc) override;
  void on_mouse(mouse_event event, uint32_t key_flags, point p) override;
  void on_key(uint32_t key, bool down) override;

 private:
  class client_host;
  class control_host;
  class blocker;
  bool alive() const { return !tree_alive_.expired(); }
  // What the frame uncovers of the top-level windows below it is painted again.
  void uncover(const rect& area);

  window_tree& tree_;
  std::weak_ptr<const void> tree_alive_;
  std::string title_;
  rect bounds_;
  std::unique_ptr<client_host> host_;
  std::unique_ptr<blocker> blocker_;
  window* blocker_window_ = nullptr;
  window* window_ = nullptr;
  window* client_ = nullptr;
  window_handler* client_handler_ = nullptr;
  std::unique_ptr<window_handler> owned_handler_;
  std::vector<std::unique_ptr<control_host>> control_hosts_;
  std::vector<window*> tab_stops_;
  window* previous_focus_ = nullptr;
  window* previous_capture_ = nullptr;
  bool hidden_ = false;
  // The caption drag in hand: the press's place in the outer window.
  bool dragging_ = false;
  point grab_;
  bool close_pressed_ = false;
};

}  // namespace ui
