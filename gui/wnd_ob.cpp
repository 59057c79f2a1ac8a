/*
 * Joins the visual nodes to the windows of the window tree. Mouse messages arrive as client
 * points, gain the scroll origin to become content points, and go on in the coordinates of the
 * child under them or of the node holding the capture. Repaints run the other way: a content area
 * loses the scroll origin before the window tree is told of it. The window lives from
 * CreateWindowOn to Hide; without one, sizes come from the stored rectangle and calls to the
 * window tree are skipped.
 */
#include "gui/wnd_ob.h"

#include <algorithm>

CWndOb::CWndOb() = default;

CWndOb::~CWndOb() {
  ForgetInput();
  // Destroys a window still open, which would otherwise keep this object as its handler after it
  // is gone. Overrides in derived classes no longer run at this point.
  CWndOb::Hide();
}

ui::canvas& CWndOb::repaint_tile() {
  CWndOb* top = this;
  while (CWndOb* up = top->GetWindowAncestor()) top = up;
  if (!top->tile_) top->tile_ = std::make_unique<ui::canvas>(kTileSize, kTileSize);
  return *top->tile_;
}

// An ancestor's window takes precedence over the parent argument, and tree counts only when no
// parent window is found. With neither, nothing is created and window_ stays null, so a caller
// checks GetCWnd afterwards. A second call while the window exists does nothing.
void CWndOb::CreateWindowOn(ui::window_tree* tree, ui::window* parent) {
  if (window_) return;
  CWndOb* ancestor = GetWindowAncestor();
  ui::window* parent_window = ancestor ? ancestor->window_ : parent;
  ui::window_tree* on = parent_window ? &parent_window->tree() : tree;
  if (!on) return;
  window_ = on->create(parent_window, GetParent() ? GetRectInWindow() : GetRect(), this);
}

void CWndOb::KillFocus() {
  // The tree's focus is dropped only when this window has it, so focus held by another window
  // stays.
  if (window_ && window_->tree().focus() == window_) window_->tree().set_focus(nullptr);
  CVisualOb::KillFocus();
}

// Takes a content point. With the window at screen x 200 and a scroll of 30, content x 50 gives 50
// + 200 - 30 = 220. Without a window the point comes back unchanged.
ui::point CWndOb::MapToScreen(ui::point p) {
  if (!window_) return p;
  const ui::point origin = window_->screen_origin();
  const ui::point scroll = GetScrollOrigin();
  return {p.x + origin.x - scroll.x, p.y + origin.y - scroll.y};
}

// Two captures work together: the tree's is set on this window, and the capture object is the node
// that RouteMouseMove and RouteLButtonUp deliver to.
void CWndOb::CaptureMouse() {
  if (window_) window_->tree().set_capture(window_);
  SetCaptureObject(this);
}

void CWndOb::PaintBackground(ui::canvas& dc) { dc.fill_rect(GetLocalRect(), ui::rgb(255, 255, 255)); }

void CWndOb::RedrawChildPart(CVisualOb* child, const ui::rect& part) {
  if (!window_) return;
  const int w = part.width();
  const int h = part.height();
  if (w <= 0 || h <= 0) return;
  // The part is in the child's coordinates; from here on the work is in this window's content
  // coordinates.
  const ui::point content = child->MapPointTo(this, {part.left, part.top});
  const ui::point scroll = GetScrollOrigin();
  // The screen (the editor's window) shows the area at its next paint, drawn there under whatever
  // covers it; a tree with a screen gets the child's pixels now as well.
  window_->tree().invalidate(
      window_, {content.x - scroll.x, content.y - scroll.y, content.x - scroll.x + w, content.y - scroll.y + h});
  ui::canvas* screen = window_->tree().screen();
  if (!screen) return;
  const ui::point origin = window_->screen_origin();
  const ui::rect client = ui::offset(window_->client_rect(), origin.x, origin.y);
  ui::canvas& memory = repaint_tile();
  // An area larger than the tile is drawn in steps. A width of 250 takes tiles at 0, 100 and 200,
  // and the last one copies only 50 columns.
  for (int ty = 0; ty < h; ty += kTileSize) {
    for (int tx = 0; tx < w; tx += kTileSize) {
      const int cx = content.x + tx;
      const int cy = content.y + ty;
      // The tile is reused, so the origin and clip of the previous pass are cleared before the new
      // shift is set.
      memory.set_origin({});
      memory.reset_clip();
      // Puts content point (cx, cy) at pixel (0, 0) of the tile.
      memory.set_origin({-cx, -cy});
      // The background and all the children are drawn, not just the one asked for, so that
      // whatever shares its area is in the copied pixels too.
      PaintBackground(memory);
      DrawChildren(memory);
      // Copy the part of the child's area that the tile covers.
      const int tw = std::min(kTileSize, w - tx);
      const int th = std::min(kTileSize, h - ty);
      const int sx = origin.x + cx - scroll.x;
      const int sy = origin.y + cy - scroll.y;
      // Pixels outside the client area are left out, so content scrolled out of view does not
      // overwrite what lies around the window.
      for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
          if (ui::contains(client, {sx + x, sy + y})) screen->set_pixel(sx + x, sy + y, memory.pixel(x, y));
    }
  }
}

// Nothing goes on the caller's canvas: on_paint draws this node's content on its own window.
void CWndOb::Draw(ui::canvas&) {}

void CWndOb::Restack() {
  if (window_) window_->tree().raise(window_);
}

void CWndOb::TakeFocus() {
  CVisualOb::TakeFocus();
  if (window_) window_->tree().set_focus(window_);
}

void CWndOb::OffsetWindows(int dx, int dy) {
  if (window_) window_->tree().move_by(window_, dx, dy);
}

void CWndOb::Hide() {
  CVisualOb::Hide();
  if (window_) {
    ui::window* gone = window_;
    // Cleared before the destruction, so that code reached from destroy finds no window and a
    // nested Hide does not destroy it twice.
    window_ = nullptr;
    gone->tree().destroy(gone);
  }
}

// The stored rectangle is relative to the parent node, which need not be the window ancestor. With
// the parent at content x 40 of the ancestor, a scroll of 10 and a left edge of 5, the window's
// left edge is 5 + 40 - 10 = 35.
ui::rect CWndOb::GetRectInWindow() {
  const ui::rect r = GetRect();
  CWndOb* ancestor = GetWindowAncestor();
  if (!ancestor || !GetParent()) return r;
  // The parent's origin in the ancestor's client coordinates.
  const ui::point at = GetParent()->MapPointTo(ancestor, {});
  const ui::point scroll = ancestor->GetScrollOrigin();
  return ui::offset(r, at.x - scroll.x, at.y - scroll.y);
}

void CWndOb::SetRect(ui::rect& r) {
  // The base call comes first, because GetRectInWindow reads the rectangle back through GetRect.
  CVisualOb::SetRect(r);
  if (!window_) return;
  window_->tree().set_rect(window_, GetParent() ? GetRectInWindow() : r);
  if (HasFlags(kVisualInvalidateOnMove)) window_->tree().invalidate(window_);
}

ui::rect CWndOb::GetLocalRect() {
  if (window_) return window_->client_rect();
  const ui::rect r = GetRect();
  return {0, 0, r.width(), r.height()};
}

void CWndOb::InvalidateArea(const ui::rect& r) {
  if (!HasFlags(kVisualShown) || !window_) return;
  const ui::point scroll = GetScrollOrigin();
  window_->tree().invalidate(window_, ui::offset(r, -scroll.x, -scroll.y));
}

ui::window* CWndOb::GetHostWnd() {
  ui::window* above = CVisualOb::GetHostWnd();
  return above ? above : window_;
}

void CWndOb::on_paint(ui::canvas& dc) {
  PaintBackground(dc);
  const ui::point scroll = GetScrollOrigin();
  dc.offset_origin(-scroll.x, -scroll.y);
  DrawChildren(dc);
  // Undoes the shift, so the canvas returns with the origin it came with.
  dc.offset_origin(scroll.x, scroll.y);
}

void CWndOb::on_mouse(ui::mouse_event event, uint32_t key_flags, ui::point p) {
  switch (event) {
    case ui::mouse_event::left_down: RouteLButtonDown(key_flags, p.x, p.y); return;
    case ui::mouse_event::move: RouteMouseMove(key_flags, p.x, p.y); return;
    case ui::mouse_event::left_up: RouteLButtonUp(key_flags, p.x, p.y); return;
    case ui::mouse_event::right_down: return;
  }
}

// A key goes to the focused painted control of this window (a knob steps by the arrows), which
// passes it on to the key receiver as every node does; with no such focus, to the window's node.
void CWndOb::on_key(uint32_t key, bool down) {
  CVisualOb* target = this;
  // A focused node whose nearest window is another one is passed over, and the key then stays with
  // this node.
  if (CVisualOb* focus = GetFocusObject(); focus && focus != this && focus->GetWindowAncestor() == this)
    target = focus;
  if (down) target->OnKeyDown(key, 1, 0);
  else target->OnKeyUp(key, 1, 0);
}

// A character's flags are the modifier keys held as it was typed (kKeyShift: Shift+TAB goes back).
void CWndOb::on_char(uint32_t character) {
  CVisualOb* focus = GetFocusObject();
  if (focus && focus != this) focus->OnChar(character, 1, window_ ? window_->tree().key_flags() : 0);
}

void CWndOb::on_focus(bool) {}

void CWndOb::RouteLButtonDown(uint32_t key_flags, int x, int y) {
  const ui::point scroll = GetScrollOrigin();
  CVisualOb* target = ChildAt(x + scroll.x, y + scroll.y);
  const ui::point p = MapPointTo(target, {x + scroll.x, y + scroll.y});
  target->OnLButtonDown(key_flags, p.x, p.y);
}

// A move with no node holding the capture is dropped. The holder gets the point in its own
// coordinates even when the mouse is outside it.
void CWndOb::RouteMouseMove(uint32_t key_flags, int x, int y) {
  CVisualOb* held = GetCaptureObject();
  if (!held) return;
  const ui::point scroll = GetScrollOrigin();
  const ui::point p = MapPointTo(held, {x + scroll.x, y + scroll.y});
  held->OnMouseMove(key_flags, p.x, p.y);
}

void CWndOb::RouteLButtonUp(uint32_t key_flags, int x, int y) {
  CVisualOb* held = GetCaptureObject();
  if (!held) return;
  const ui::point scroll = GetScrollOrigin();
  const ui::point p = MapPointTo(held, {x + scroll.x, y + scroll.y});
  held->OnLButtonUp(key_flags, p.x, p.y);
}

void CWndOb::RouteContextMenu(ui::menu& menu, int client_x, int client_y) {
  if (GetCaptureObject()) return;
  const ui::point scroll = GetScrollOrigin();
  CVisualOb* target = ChildAt(client_x + scroll.x, client_y + scroll.y);
  // The target is recorded before it is selected and asked to fill the menu, so both steps can
  // already read it from the input state.
  SetMenuTarget(target);
  target->SelectOnClick(0);
  const ui::point p = MapPointTo(target, {client_x + scroll.x, client_y + scroll.y});
  target->FillContextMenu(menu, p.x, p.y);
  menu_point_ = {client_x, client_y};
  SetMenuRouter(this);
}

void CWndOb::OpenContextMenu(ui::point client) {
  // The capture is tested here as well, because RouteContextMenu would return with the menu
  // unfilled and tracking would still follow.
  if (GetCaptureObject() || !window_) return;
  ui::menu menu;
  RouteContextMenu(menu, client.x, client.y);
  const ui::point origin = window_->screen_origin();
  TrackContextMenu(menu, {origin.x + client.x, origin.y + client.y}, this);
}

CVisualOb* CWndOb::OnToolHitTest(ui::point p) {
  const ui::point scroll = GetScrollOrigin();
  const ui::point content{p.x + scroll.x, p.y + scroll.y};
  CVisualOb* node = ChildAt(content.x, content.y);
  if (!node->HasFlags(kVisualTooltip)) return nullptr;
  const ui::point at = node->MapPointTo(this, {});
  const ui::rect own = node->GetLocalRect();
  // The flag alone is not enough: the content point must also lie in the node's own rectangle,
  // moved to its place in this window.
  return ui::contains(ui::offset(own, at.x, at.y), content) ? node : nullptr;
}

bool CWndOb::tool_text(ui::point p, std::string& text, ui::rect& area) {
  CVisualOb* node = OnToolHitTest(p);
  if (!node) return false;
  text = node->GetCaption();
  const ui::point at = node->MapPointTo(this, {});
  const ui::point scroll = GetScrollOrigin();
  // The area is given in client coordinates, hence the scroll is taken off. When no node is hit,
  // text and area keep what the caller had in them.
  area = ui::offset(node->GetLocalRect(), at.x - scroll.x, at.y - scroll.y);
  return true;
}
