// A context menu on screen: a top-level window of a window tree that shows a menu's items and
// hands the command chosen to its owner. The owner keeps it (one per window that opens menus) and
// its destructor takes the window away. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/window_tree.h"

namespace ui {

class popup_menu : public window_handler {
 public:
  using chooser = std::function<void(int32_t command)>;

  popup_menu() = default;
  ~popup_menu() override;
  popup_menu(const popup_menu&) = delete;
  popup_menu& operator=(const popup_menu&) = delete;

  // Shows the items with the top-left at the point (tree coordinates), moved left and up as far
  // as it takes to stay inside bounds, while it fits; it takes the mouse capture and the focus. A
  // menu already open is closed first, with no command. An empty menu shows nothing.
  void open(window_tree& tree, const menu& items, point at, const rect& bounds, chooser on_choose);
  // Takes the window away and gives the capture and the focus back; no command is chosen.
  void close();
  bool is_open() const { return window_ != nullptr && !tree_alive_.expired(); }
  window* get_window() const { return is_open() ? window_ : nullptr; }
  // The index of the highlighted item, -1 for none.
  int highlighted() const { return highlight_; }
  // The item's row in the window's client coordinates; the check mark sits left of the text.
  rect item_rect(std::size_t index) const;
  static constexpr int32_t kCheckColumn = 20;

  void on_paint(canvas& dc) override;
  // A press on an item (either button, as the menu is tracked with the right one) chooses it; a
  // press outside closes the menu.
  void on_mouse(mouse_event event, uint32_t key_flags, point p) override;
  // Escape closes, Up and Down move the highlight over the items, Return chooses the highlighted.
  void on_key(uint32_t key, bool down) override;

  // X keysyms.
  static constexpr uint32_t kKeyEscape = 0xff1b;
  static constexpr uint32_t kKeyReturn = 0xff0d;
  static constexpr uint32_t kKeyUp = 0xff52;
  static constexpr uint32_t kKeyDown = 0xff54;

  static constexpr colour kFaceColour = rgb(240, 240, 240);
  static constexpr colour kTextColour = rgb(0, 0, 0);
  static constexpr colour kHighlightColour = rgb(0, 120, 215);
  static constexpr colour kHighlightTextColour = rgb(255, 255, 255);

 private:
  // The item under a client point that can be chosen (no separator); -1 for none.
  int item_at(point p) const;
  void set_highlight(int index);
  // To the next item that is no separator in the direction, round the end.
  void step_highlight(int direction);
  void choose(std::size_t index);

  window_tree* tree_ = nullptr;
  std::weak_ptr<const void> tree_alive_;
  window* window_ = nullptr;
  // Whoever held them before the menu opened, given them back when it closes.
  window* previous_capture_ = nullptr;
  window* previous_focus_ = nullptr;
  std::vector<menu_item> items_;
  std::vector<int32_t> tops_;  // of each item, in client coordinates; one more for the bottom
  int32_t width_ = 0;
  int highlight_ = -1;
  chooser on_choose_;
};

}  // namespace ui
