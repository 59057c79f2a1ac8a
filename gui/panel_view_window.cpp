#include "gui/panel_view_window.h"

#include "core/container.h"
#include "core/doc_ob.h"
#include "gui/skin_folder.h"

namespace {

struct command_range {
  int first;
  int last;
};
// The modules' menus, the programs, and the edit commands (the insert menu and its prefabs,
// delete, containerize, the layout lock; cut, copy, paste, select all).
constexpr command_range kRelayed[] = {{CContainer::kCommandInsertPrefabHere, CContainer::kCommandInsertPrefabHere},
                                      {CContainer::kCommandInsertPrefab, CContainer::kCommandInsertPrefab},
                                      {32794, 32797},
                                      {CContainer::kFirstInsertIndexCommand, CContainer::kLastInsertIndexCommand},
                                      {34909, 34912},
                                      {34915, 34924},
                                      {34927, 35127},
                                      {57634, 57642}};

}  // namespace

// The skin, and the fonts its categories name, are looked up at the first paint (GetSkin), not
// here: the effect makes its editor, and so this view, when the host loads it, and a host that
// never opens the editor should not pay for the font list.
CRavelcordViewBase::CRavelcordViewBase(EngineOwner* messages) : messages_(messages) {}

CRavelcordViewBase::~CRavelcordViewBase() {
  if (object_) object_->OnViewClosed(view_type_);
  CRavelcordViewBase::Hide();
}

SkinInfo* CRavelcordViewBase::GetSkin() { return skin::find_skin(skin::kDefaultSkinName, messages_); }

void CRavelcordViewBase::Show() {
  if (!parent_) return;
  const ui::rect r = GetRect();
  ui::rect placed{0, 0, r.width(), r.height()};
  CWndOb::SetRect(placed);
  CreateWindowOn(parent_);
  if (content_) content_->SetRectTo(GetLocalRect());
  CWndOb::Show();
}

void CRavelcordViewBase::SetRect(ui::rect& r) {
  if (content_) content_->SetRectTo({0, 0, r.width(), r.height()});
  CWndOb::SetRect(r);
}

visual_size CRavelcordViewBase::GetMinSize() { return content_ ? content_->GetMinSize() : CWndOb::GetMinSize(); }

bool CRavelcordViewBase::IsRelayedCommand(int id) {
  for (const command_range& range : kRelayed)
    if (id >= range.first && id <= range.last) return true;
  return false;
}

bool CRavelcordViewBase::RelayCommand(int id) {
  if (!IsRelayedCommand(id)) return false;
  // None of these ids records an undo step, so the command goes to the target directly.
  send_to_menu_target(*this, id);
  return true;
}

void send_to_menu_target(CWndOb& window, int id) {
  CVisualOb* target = window.GetMenuTarget();
  if (!target) return;
  // The point kept by the window that routed the menu (a scroll frame inside the panel keeps
  // its own), in its content, turned into the target's coordinates.
  CWndOb* router = window.GetMenuRouter() ? window.GetMenuRouter() : &window;
  const ui::point at = router->GetMenuPoint();
  const ui::point scroll = router->GetScrollOrigin();
  const ui::point p = router->MapPointTo(target, {at.x + scroll.x, at.y + scroll.y});
  window.SetMenuTarget(nullptr);
  window.SetMenuRouter(nullptr);
  target->OnCommand(id, p.x, p.y);
}

CRavelcordViewVST::CRavelcordViewVST(EngineOwner* messages) : CRavelcordViewBase(messages) {
  SetFlags(kVisualPluginRoot, true);
}

CRavelcordViewVST::~CRavelcordViewVST() { CRavelcordViewVST::Hide(); }

void CRavelcordViewVST::Hide() {
  popup_.close();
  CRavelcordViewBase::Hide();
}

void CRavelcordViewVST::TrackContextMenu(const ui::menu& menu, ui::point at, CWndOb*) {
  ui::window* own = GetCWnd();
  if (!own) return;
  menu_ = menu;
  const ui::point origin = own->screen_origin();
  popup_.open(own->tree(), menu_, at, ui::offset(own->client_rect(), origin.x, origin.y),
              [this](int32_t id) { RelayCommand(id); });
}

void CRavelcordViewVST::on_mouse(ui::mouse_event event, uint32_t key_flags, ui::point p) {
  ui::window* own = GetCWnd();
  const bool captured = own && own->tree().capture() == own;
  switch (event) {
    case ui::mouse_event::left_down: RouteLButtonDown(key_flags, p.x, p.y); return;
    case ui::mouse_event::move:
      if (captured) RouteMouseMove(key_flags, p.x, p.y);
      return;
    case ui::mouse_event::left_up:
      if (captured) RouteLButtonUp(key_flags, p.x, p.y);
      return;
    case ui::mouse_event::right_down:
      menu_ = ui::menu();
      OpenContextMenu(p);
      return;
  }
}
