#include "gui/client_view.h"

#include <algorithm>

#include "core/application.h"
#include "core/container.h"
#include "core/cug.h"
#include "core/document.h"
#include "core/panel_box2.h"
#include "core/portal.h"
#include "gui/panel_box_view.h"
#include "gui/tab_box.h"
#include "gui/tab_box_view.h"

namespace {

class gui_visual_factory : public visual_factory {
 public:
  CVisualOb* create_visual(CDocOb& object, int view_type) override {
    if (dynamic_cast<CUG*>(&object)) {
      auto* box = new CDocObBox(&object, view_type);
      if (view_type == kViewStructure) box->SetFlags(kVisualCentred, true);
      return box;
    }
    if (view_type != kViewPanel) return nullptr;
    if (auto* box = dynamic_cast<CPanelBox2*>(&object)) return new CPanelBoxWnd(box);
    if (auto* portal = dynamic_cast<CPortal*>(&object)) return new CPortalWnd(portal);
    if (auto* tabs = dynamic_cast<CTabBox*>(&object)) {
      rebuild_tabs_in_skin_font(*tabs);
      return new CTabBoxWnd(tabs);
    }
    return nullptr;
  }

  void build_client_view(CDocOb& object, CVisualOb& host) override {
    auto* container = dynamic_cast<CContainer*>(&object);
    const int view_type = host.GetViewType();
    if (!container || (view_type != kViewPanel && view_type != kViewStructure)) return;
    container->OnViewBuilt(view_type);
    auto* view = new CMyView(view_type);
    const ui::rect area = host.GetLocalRect();
    host.AddOwnedChild(view, false);
    view->SetRectTo(area);
    view->SetContainer(container);
    if (host.HasFlags(kVisualShown)) view->Show();
  }

  void build_visuals(CUG&, CVisualOb&) override {}

  void destroy_visual(CVisualOb* visual) override { delete visual; }
};

}  // namespace

visual_factory& panel_visual_factory() {
  static gui_visual_factory factory;
  return factory;
}

// --- CDocObBox ---

CDocObBox::CDocObBox(CDocOb* object, int view_type) : object_(object), view_type_(view_type) {
  SetFlags(kVisualMovable | kVisualSelectable, true);
  CVisualOb::SetRectTo(to_ui(object->GetRect(view_type)));
}

std::string CDocObBox::GetCaption() { return object_ ? object_->GetTitle() : std::string(); }

void CDocObBox::SetRect(ui::rect& r) {
  CPaintObject::SetRect(r);
  if (object_) object_->SetRect(view_type_, {r.left, r.top, r.right, r.bottom});
}

void CDocObBox::Paint(ui::canvas& dc) {
  dc.fill_rect(GetLocalRect(), kFaceColour);
  CPaintObject::Paint(dc);
}

// --- CMyView ---

CMyView::~CMyView() {
  CMyView::Hide();
  WatchContainer(false);
  // The view made them all.
  while (!children_.empty()) {
    CVisualOb* child = children_.back();
    children_.pop_back();
    child->SetParent(nullptr);
    delete child;
  }
}

void CMyView::WatchContainer(bool on) {
  if (!container_ || watching_ == on) return;
  watching_ = on;
  if (on)
    container_->AddWatcher(this);
  else
    container_->RemoveWatcher(this);
}

void CMyView::SetContainer(CContainer* container) {
  WatchContainer(false);
  for (CVisualOb* child : Children()) {
    RemoveChild(child);
    delete child;
  }
  container_ = container;
  if (!container_) return;
  for (const std::unique_ptr<CDocOb>& child : container_->GetChildren()) AddVisualOf(child.get(), false);
  WatchContainer(true);
}

void CMyView::AddVisualOf(CDocOb* object, bool at_front) {
  CVisualOb* visual = object->CreateVisual(view_type_);
  if (!visual) return;
  if (at_front)
    AddChild(visual, true);
  else
    AdoptChild(visual);
  visual->SetFlags(kVisualUnlinkOnDestroy, false);
  if (HasFlags(kVisualShown)) visual->Show();
}

CVisualOb* CMyView::FindVisualOf(const CDocOb* object) {
  for (CVisualOb* child : children_)
    if (child->GetDocOb() == object) return child;
  return nullptr;
}

void CMyView::OnNotify(Notifier* source, int code, intptr_t data) {
  if (!container_ || source != static_cast<Notifier*>(container_)) {
    CWndOb::OnNotify(source, code, data);
    return;
  }
  switch (code) {
    case kNotifyGoingAway:
      watching_ = false;
      container_ = nullptr;
      return;
    case kNotifyChildAdded:
      AddVisualOf(reinterpret_cast<CDocOb*>(data), true);
      return;
    case kNotifyRemoving:
      // Several visuals may show one object (none should, but none may outlive it).
      while (CVisualOb* visual = FindVisualOf(reinterpret_cast<const CDocOb*>(data))) {
        RemoveChild(visual);
        delete visual;
      }
      return;
    default:
      return;
  }
}

bool CMyView::IsEditMode() { return container_ && container_->IsEditEnabled(); }

int CMyView::GetGridSize() {
  CRavelcordDocBase* document = container_ ? container_->GetDocument() : nullptr;
  return document && document->GetApp() ? document->GetApp()->GetGridStep() : 1;
}

void CMyView::Show() {
  CreateWindowOn(tree_);
  CWndOb::Show();
}

void CMyView::Hide() { CWndOb::Hide(); }

// --- CViewHost ---

CViewHost::CViewHost(ui::window_tree& tree, int view_type, const ui::rect& r, uint32_t flags)
    : tree_(tree), view_type_(view_type) {
  SetFlags(flags, true);
  SetRectTo(r);
}

CViewHost::~CViewHost() {
  CViewHost::Hide();
  for (CVisualOb* child : children_)
    if (child->GetParent() == this) child->SetParent(nullptr);
}

void CViewHost::Show() {
  CreateWindowOn(&tree_);
  CWndOb::Show();
}
