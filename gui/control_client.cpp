/*
 * Keeps a native child window of the backend in the same place as a window of the tree. The tree
 * window is made first, since the child's rectangle comes from it; later moves and resizes go to
 * the base class first and then to the child. native_ and native_host_ are set and cleared
 * together, so a non-zero native_ means the host pointer can be used.
 */
#include "gui/control_client.h"

#include "gui/client_view.h"

CControlClient::~CControlClient() { DestroyNativeWindow(); }

void CControlClient::Hide() {
  DestroyNativeWindow();
  CWndOb::Hide();
}

void CControlClient::SetRect(ui::rect& r) {
  CWndOb::SetRect(r);
  FollowWindow();
}

void CControlClient::OffsetWindows(int dx, int dy) {
  CWndOb::OffsetWindows(dx, dy);
  FollowWindow();
}

ui::native_host* CControlClient::FindNativeHost() const {
  if (ui::window* own = GetCWnd()) return own->tree().get_native_host();
  // Before it is shown, the tree of the view's host, which knows its tree from the start.
  for (CVisualOb* up = GetParent(); up; up = up->GetParent())
    if (auto* host = dynamic_cast<CViewHost*>(up)) return host->GetTree().get_native_host();
  return nullptr;
}

ui::rect CControlClient::TreeRect() const {
  ui::window* own = GetCWnd();
  if (!own) return {};
  const ui::point origin = own->screen_origin();
  const ui::rect client = own->client_rect();
  return {origin.x, origin.y, origin.x + client.width(), origin.y + client.height()};
}

uintptr_t CControlClient::CreateNativeWindow() {
  CreateWindowOn(nullptr);
  // A repeated call returns the child that already exists.
  if (native_ || !GetCWnd()) return native_;
  native_host_ = FindNativeHost();
  if (native_host_) native_ = native_host_->create_child(TreeRect());
  if (!native_) native_host_ = nullptr;
  return native_;
}

// Does nothing without a child, so Hide and the destructor can both call it.
void CControlClient::DestroyNativeWindow() {
  if (!native_) return;
  native_host_->destroy_child(native_);
  native_ = 0;
  native_host_ = nullptr;
}

void CControlClient::FollowWindow() {
  if (native_) native_host_->move_child(native_, TreeRect());
}
