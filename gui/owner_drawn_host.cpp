#include "gui/owner_drawn_host.h"

#include "core/notifier.h"

CMyOwnerDrawn::CMyOwnerDrawn(hasOwnerDrawn& owner) : owner_(&owner) {
  // The face shows its control's tip, as the control's other widgets do.
  SetFlags(kVisualStretchWidth | kVisualStretchHeight | kVisualTooltip | kVisualParentCaption, true);
  const owner_drawn_size size = owner.GetDefaultSize();
  ui::rect r{0, 0, size.cx, size.cy};
  CWndOb::SetRect(r);
  owner.GetOwnerNotifier().AddWatcher(this);
}

CMyOwnerDrawn::~CMyOwnerDrawn() {
  if (owner_) owner_->GetOwnerNotifier().RemoveWatcher(this);
  CMyOwnerDrawn::Hide();
}

void CMyOwnerDrawn::OnNotify(Notifier* source, int code, intptr_t data) {
  if (owner_ && source == &owner_->GetOwnerNotifier()) {
    if (code == kNotifyRedraw) {
      if (ui::window* own = GetCWnd()) own->tree().invalidate(own);
      return;
    }
    if (code == kNotifyGoingAway) {
      // The source forgets its watchers itself as it goes.
      owner_ = nullptr;
      return;
    }
  }
  CWndOb::OnNotify(source, code, data);
}

void CMyOwnerDrawn::OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
  if (owner_) owner_->OnKeyDown(*this, key, repeat, flags);
  CWndOb::OnKeyDown(key, repeat, flags);
}

void CMyOwnerDrawn::OnKeyUp(uint32_t key, uint32_t repeat, uint32_t flags) {
  if (owner_) owner_->OnKeyUp(*this, key, repeat, flags);
  CWndOb::OnKeyUp(key, repeat, flags);
}

void CMyOwnerDrawn::FillContextMenu(ui::menu& menu, int x, int y) {
  if (owner_) owner_->OnContextMenu(*this, menu, {x, y});
  CWndOb::FillContextMenu(menu, x, y);
}

void CMyOwnerDrawn::Show() {
  if (HasFlags(kVisualShown)) return;
  CreateWindowOn(nullptr);
  CWndOb::Show();
}

visual_size CMyOwnerDrawn::GetMinSize() {
  if (!owner_) return CWndOb::GetMinSize();
  const owner_drawn_size size = owner_->GetDefaultSize();
  return {size.cx, size.cy};
}

void CMyOwnerDrawn::on_paint(ui::canvas& dc) {
  dc.fill_rect(GetLocalRect(), kBackgroundColour);
  if (owner_) owner_->OnPaint(*this, dc);
}

bool CMyOwnerDrawn::HoldsCapture() const {
  ui::window* own = GetCWnd();
  return own && own->tree().capture() == own;
}

void CMyOwnerDrawn::on_mouse(ui::mouse_event event, uint32_t key_flags, ui::point p) {
  switch (event) {
    case ui::mouse_event::left_down:
      // The owner first, so that a drag it starts here gets the moves and the release.
      if (owner_) owner_->OnLButtonDown(*this, key_flags, p);
      LButtonDownBody(key_flags, p.x, p.y);
      CaptureMouse();
      return;
    case ui::mouse_event::left_up:
      if (!HoldsCapture()) return;
      if (owner_) owner_->OnLButtonUp(*this, key_flags, p);
      RouteLButtonUp(key_flags, p.x, p.y);
      return;
    case ui::mouse_event::move:
      // The face's own drags only: the view's layout editing does not move the host.
      if (HoldsCapture() && owner_) owner_->OnMouseMove(*this, key_flags, p);
      return;
    case ui::mouse_event::right_down:
      // The menu is the window's around it: it finds this host under the point.
      if (CWndOb* around = GetWindowAncestor(); around && around->GetCWnd()) {
        const ui::point at = MapPointTo(around, p);
        const ui::point scroll = around->GetScrollOrigin();
        around->OpenContextMenu({at.x - scroll.x, at.y - scroll.y});
      }
      return;
  }
}
