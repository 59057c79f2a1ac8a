// A context menu on screen: top-level windows of a window tree that show a menu's items, and the
// submenus its popup items open beside them, and hand the command chosen to the owner. The owner
// keeps it (one per window that opens menus) and its destructor takes the windows away. GUI
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/window_tree.h"

namespace ui {

class popup_menu {
 public:
  using chooser = std::function<void(int32_t command)>;

  popup_menu();
  ~popup_menu();
  popup_menu(const popup_menu&) = delete;
  popup_menu& operator=(const popup_menu&) = delete;

  // Shows the items with the top-left at the point (tree coordinates), moved left and up as far
  // as it takes to stay inside bounds, while it fits; it takes the mouse capture and the focus. A
  // menu already open is closed first, with no command. An empty menu shows nothing. A level
  // (the menu or a submenu) taller than the bounds is shown as tall as they are, at their top,
  // and scrolls: a strip with an arrow at its top and at its bottom scrolls it by a row when
  // pressed, the wheel by three rows a notch, and Up and Down scroll the lit item into view.
  //
  // The menu then answers the mouse and the keys as a menu does: a press on an item (either
  // button, as the menu is tracked with the right one) chooses it; resting the pointer on a popup
  // item, or pressing it, opens its submenu at its side (the right one while it fits in bounds),
  // and moving to another item of that level closes it again; a press outside every level closes
  // the menu. Up and Down move the highlight over the innermost level's items, Right and Return
  // open the highlighted popup item's submenu with its first item lit, Left and Escape close the
  // innermost submenu (Escape the menu itself when no submenu is open), Return chooses a lit item.
  void open(window_tree& tree, const menu& items, point at, const rect& bounds, chooser on_choose);
  // Takes every window away and gives the capture and the focus back; no command is chosen.
  void close();
  bool is_open() const { return !levels_.empty() && !tree_alive_.expired(); }
  // The menu itself is level 0; each open submenu is one level deeper. 0 when closed.
  std::size_t depth() const { return is_open() ? levels_.size() : 0; }
  window* get_window(std::size_t level = 0) const;
  // The index of the level's highlighted item, -1 for none.
  int highlighted(std::size_t level = 0) const;
  // The item's row in its level's window client coordinates; the check mark sits left of the
  // text, a popup item's arrow at the right.
  rect item_rect(std::size_t index, std::size_t level = 0) const;
  static constexpr int32_t kCheckColumn = 20;
  // The height of a scrolling level's arrow strips.
  static constexpr int32_t kScrollStrip = 12;

  static constexpr colour kFaceColour = rgb(240, 240, 240);
  static constexpr colour kTextColour = rgb(0, 0, 0);
  static constexpr colour kHighlightColour = rgb(0, 120, 215);
  static constexpr colour kHighlightTextColour = rgb(255, 255, 255);

 private:
  class level;

  // Input that reached any level's window, the point in tree coordinates.
  void on_mouse(mouse_event event, point p);
  void on_key(uint32_t key, bool down);
  // Gives the level the window height it has room for and returns its window's rectangle: at
  // left, and at top moved up to fit in the bounds, or at their top when it scrolls.
  rect place_level(level& placed, int32_t left, int32_t top) const;
  // The deepest level whose window holds the point; -1 for none.
  int level_at(point p) const;
  // The pointer rests on the item (-1: on none) of the level: deeper levels close unless the item
  // is the popup whose submenu is open; a popup item opens its submenu.
  void rest_on(std::size_t at, int index);
  void open_submenu(std::size_t at, std::size_t index);
  // Closes the levels deeper than at.
  void close_below(std::size_t at);
  void choose(std::size_t at, std::size_t index);

  window_tree* tree_ = nullptr;
  std::weak_ptr<const void> tree_alive_;
  std::vector<std::unique_ptr<level>> levels_;
  rect bounds_;
  // Whoever held them before the menu opened, given them back when it closes.
  window* previous_capture_ = nullptr;
  window* previous_focus_ = nullptr;
  chooser on_choose_;
};

}  // namespace ui
