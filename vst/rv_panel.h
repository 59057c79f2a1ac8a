// The patch's panel on a window tree of its own: the panel view window over the document's main
// container, at the size the document asks. The editor shows it in its X11 window; the off-screen
// renderer (rvpanel) paints it into a canvas. Every open builds the tree afresh from the
// document. GUI thread only; nothing here touches the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/window_tree.h"

class CDocOb;
class CRavelcordAppVST;
class CRavelcordViewVST;

class RvPanel {
 public:
  // The size of a patch whose header gives none.
  static constexpr int32_t kDefaultWidth = 449;
  static constexpr int32_t kDefaultHeight = 218;
  // A side longer than this is cut to it: a damaged header must not ask for a giant window.
  static constexpr int32_t kMaxSide = 4096;
  // What shows where the panel has no background bitmap.
  static constexpr ui::colour kBackground = 0xffd4d0c8u;
  // A client view's frame keeps this much of the panel free around it, and is at least this large.
  static constexpr int32_t kClientViewMargin = 20;
  static constexpr ui::size kClientViewLeast = {160, 80};

  explicit RvPanel(CRavelcordAppVST& app);
  ~RvPanel();
  RvPanel(const RvPanel&) = delete;
  RvPanel& operator=(const RvPanel&) = delete;

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

  // Builds the main container's panel into the view and shows it, the keyboard focus on the view.
  void open();
  // Hides the view, which deletes what open built, and destroys every frame.
  void close();
  bool is_open() const;
  // Around a change of the document's tree: detach lets go of the main container shown
  // (closing the panel when it is open: true then), attach shows the new one, opening the panel
  // again when asked.
  bool detach();
  void attach(bool open_again);
  // True when any shown window waits for a paint.
  bool needs_paint() const;
  // The screen of the off-screen panel, that its popups and dialogs are kept on (the panel at its
  // top-left), unless the editor's window tells the tree the real one.
  static constexpr ui::size kOffScreen = {1280, 1024};
  ui::rect off_screen_area() const {
    return {0, 0, std::max(width_, kOffScreen.width), std::max(height_, kOffScreen.height)};
  }
  // What a picture of the panel shows: the panel and the shown popups and dialogs, each on its
  // own surface, wherever they stand on the screen (right of and below the panel too).
  ui::rect picture_area() const;
  // Paints the whole tree into target, which the tree also takes as its screen for immediate
  // repaints until close: the panel, then each window on a surface of its own where it stands
  // (cut to target, which picture_area sizes to show every one whole).
  void paint_all(ui::canvas& target);
  // Paints into target, which holds what the last paint left, only what waits for a paint, with
  // the very pixels paint_all would give there; returns the rectangles it painted. The tree keeps
  // no screen from then on: its immediate repaints wait for the next call, as the window that
  // shows target only sends what a paint returns.
  std::vector<ui::rect> paint_changed(ui::canvas& target);

  // A dialog's frame over the panel, kept inside it, that the panel owns until it closes: its
  // on_close hands it to close_frame (an owner that sets its own calls close_frame itself). A
  // modal frame takes the panel's mouse while it is open.
  ui::frame_window& open_frame(std::string title, ui::size client_size, bool modal = true);
  // Hides the frame now and destroys it at the next paint_all or close, so that the handler
  // whose input closed it (a dialog's button) can finish its call. A frame not held is ignored.
  void close_frame(ui::frame_window* frame);
  // The frames on show, oldest first.
  std::vector<ui::frame_window*> open_frames() const;
  // The object's client view of that type (its property page, a hosted plug-in's panel) in a frame
  // of its own over the panel, as large as the view asks within the panel; false, with no frame,
  // when the object builds nothing for it.
  bool open_client_view(CDocOb& object, int view_type, const std::string& title);

  // Shows a text as the system's message box over the panel, one box at a time: texts that come
  // while one is on show wait for its OK, and those that come before the panel opens show when it
  // does. A text already waiting or on show is not queued again, and past kMostWaitingMessages the
  // newest are dropped (each went to standard error when it was shown).
  void show_message_box(std::string text);
  static constexpr size_t kMostWaitingMessages = 16;
  ui::frame_window* message_frame() const { return message_frame_; }
  size_t waiting_messages() const { return waiting_messages_.size(); }

  ui::window_tree& tree() { return tree_; }
  CRavelcordAppVST* app() const { return app_; }
  CRavelcordViewVST* view() const { return view_.get(); }

 private:
  CRavelcordAppVST* app_;
  ui::window_tree tree_;
  std::unique_ptr<CRavelcordViewVST> view_;
  std::vector<std::unique_ptr<ui::frame_window>> frames_;
  void destroy_closed_frames();
  void show_next_message();
  std::deque<std::string> waiting_messages_;
  ui::frame_window* message_frame_ = nullptr;
  std::string shown_message_;
  int32_t width_ = kDefaultWidth;
  int32_t height_ = kDefaultHeight;
};
