#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gui/visual_ob.h"
#include "platform/ui/window_tree.h"

// A node that stands on a window of the window tree. Its concrete class creates the window when
// shown (CreateWindowOn); Hide destroys it.
class CWndOb : public CVisualOb, public ui::window_handler {
 public:
  CWndOb();
  ~CWndOb() override;

  void KillFocus() override;
  ui::point MapToScreen(ui::point p) override;
  void CaptureMouse() override;
  void PaintBackground(ui::canvas& dc) override;
  void RedrawChildPart(CVisualOb* child, const ui::rect& part) override;
  void Draw(ui::canvas& dc) override;
  void Restack() override;
  void TakeFocus() override;
  void OffsetWindows(int dx, int dy) override;
  void Hide() override;
  void SetRect(ui::rect& r) override;
  ui::rect GetLocalRect() override;
  void InvalidateArea(const ui::rect& r) override;
  ui::window* GetHostWnd() override;
  virtual ui::point AutoScroll(ui::point p) { return {}; }
  virtual ui::point GetScrollOrigin() { return {}; }

  // window_handler: the window's messages go into the tree.
  void on_paint(ui::canvas& dc) override;
  void on_mouse(ui::mouse_event event, uint32_t key_flags, ui::point p) override;
  void on_key(uint32_t key, bool down) override;
  void on_char(uint32_t character) override;
  void on_focus(bool gained) override;
  // The caption of the node under the point that has the tooltip flag, over that node's area.
  bool tool_text(ui::point p, std::string& text, ui::rect& area) override;

  ui::window* GetCWnd() const { return window_; }
  ui::rect GetRectInWindow();
  void RouteLButtonDown(uint32_t key_flags, int x, int y);
  void RouteMouseMove(uint32_t key_flags, int x, int y);
  void RouteLButtonUp(uint32_t key_flags, int x, int y);
  // The node under the client point becomes the menu target, is selected and fills the menu.
  void RouteContextMenu(ui::menu& menu, int client_x, int client_y);
  // A right click at the client point: unless a node holds the capture, the menu is routed and
  // handed up the tree to be tracked, with this window as its router.
  void OpenContextMenu(ui::point client);
  // The node under the client point with a tool tip there, or null.
  CVisualOb* OnToolHitTest(ui::point p);
  ui::point GetMenuPoint() const { return menu_point_; }

  // Immediate repaints go through a tile of this size, one for each tree of windows: the
  // top-level window owns it, so that panels on other threads share nothing.
  static constexpr int32_t kTileSize = 100;

 protected:
  // Creates the window: a child of the window ancestor's window; without one, a child of parent
  // or top-level on tree.
  void CreateWindowOn(ui::window_tree* tree, ui::window* parent = nullptr);

 private:
  // The tile of the tree whose top this window is; made at its first immediate repaint.
  ui::canvas& repaint_tile();

  ui::window* window_ = nullptr;
  ui::point menu_point_;
  std::unique_ptr<ui::canvas> tile_;
};
