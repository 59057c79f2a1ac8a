/*
 * Chooses and assembles the visuals that stand for document objects in the views. The factory
 * picks a class by the object's dynamic type and the view type, and returns null for a pair it
 * doesn't serve. For a whole client view it builds a chain of visuals under a host: a property
 * page in a scroll frame, or a container's view, which may be wrapped before the host gets it.
 * CViewHost is such a host: it keeps its tree and parent window from construction, and makes its
 * own window only in Show.
 */
#include "gui/client_view.h"

#include "core/application.h"
#include "core/container.h"
#include "core/cug.h"
#include "core/document.h"
#include "core/panel_box2.h"
#include "core/plug.h"
#include "core/portal.h"
#include "core/wire.h"
#include "gui/control_client_properties.h"
#include "gui/line_wnd.h"
#include "gui/my_view.h"
#include "gui/owner_drawn_host.h"
#include "gui/panel_box_view.h"
#include "gui/plug_wnd.h"
#include "gui/scroll_decorator.h"
#include "gui/skin_folder.h"
#include "gui/tab_box.h"
#include "gui/tab_box_view.h"

namespace {

class gui_visual_factory : public visual_factory {
 public:
  CVisualOb* create_visual(CDocOb& object, int view_type) override {
    if (view_type == kViewStructure) {
      auto* wire = dynamic_cast<CLine2*>(&object);
      return wire ? new CLineWnd(wire) : nullptr;
    }
    if (view_type != kViewPanel) return nullptr;
    if (auto* box = dynamic_cast<CPanelBox2*>(&object)) return new CPanelBoxWnd(box);
    if (auto* portal = dynamic_cast<CPortal*>(&object)) return new CPortalWnd(portal);
    if (auto* tabs = dynamic_cast<CTabBox*>(&object)) {
      // CTabBoxWnd is constructed from the tab box itself, so the tabs are rebuilt before it is
      // made.
      rebuild_tabs_in_skin_font(*tabs);
      return new CTabBoxWnd(tabs);
    }
    return nullptr;
  }

  CVisualOb* create_plug_visual(CPlug2& plug, int view_type) override {
    return view_type == kViewStructure ? new CPlugWnd(&plug) : nullptr;
  }

  void add_plug_labels(CUG& module, CVisualOb& frame) override {
    const int view_type = frame.GetViewType();
    if (view_type != kViewStructure) return;
    // A plug whose CreateVisual returns null simply adds no label.
    for (const std::unique_ptr<CPlug2>& plug : module.GetPlugs())
      if (plug->IsDrawnInStructure())
        if (CVisualOb* label = plug->CreateVisual(view_type)) frame.AddOwnedChild(label, false);
  }

  // Each wrapper takes the place of outer, and only the last one is added to the host. In a
  // scrolled panel, outer is first the view, then the scroll frame, then what AddProgramSelector
  // returns for that frame.
  void build_client_view(CDocOb& object, CVisualOb& host) override {
    const int view_type = host.GetViewType();
    if (view_type == kViewProperties) {
      auto* frame = new ScrollDecorator;
      frame->SetSizeMode(ScrollDecorator::kSizePropertyPage);
      frame->AddOwnedChild(new CControlClient_properties(object), false);
      host.AddOwnedChild(frame, false);
      frame->SetRectTo(host.GetLocalRect());
      if (host.HasFlags(kVisualShown)) frame->Show();
      return;
    }
    // An object that is no container leaves the host without a child, as does a view type other
    // than panel or structure.
    auto* container = dynamic_cast<CContainer*>(&object);
    if (!container || (view_type != kViewPanel && view_type != kViewStructure)) return;
    container->OnViewBuilt(view_type);
    auto* view = new CMyView(view_type);
    const ui::rect area = host.GetLocalRect();
    CVisualOb* outer = view;
    // The plug-in's editor (kVisualPluginRoot) shows the view filling its window; elsewhere the
    // view scrolls in a frame that starts where the container was last scrolled to.
    if (!host.HasFlags(kVisualPluginRoot)) {
      auto* frame = new ScrollDecorator;
      frame->SetSizeMode(ScrollDecorator::kSizeChildren);
      frame->AddOwnedChild(view, false);
      const doc_point origin = container->GetScrollOrigin(view_type);
      frame->SetScrollPos(origin.x, origin.y);
      outer = frame;
    }
    if (view_type == kViewPanel && container->HasPatchSelect()) outer = container->AddProgramSelector(outer);
    host.AddOwnedChild(outer, false);
    // The container is handed over once the chain up to the host is linked, and before the layout
    // and Show.
    view->SetContainer(container);
    outer->SetRectTo(area);
    if (host.HasFlags(kVisualShown)) outer->Show();
  }

  void destroy_visual(CVisualOb* visual) override { delete visual; }

  // The parent owns the returned host, so the caller must not delete it.
  CVisualOb* create_owner_drawn_host(hasOwnerDrawn& owner, CVisualOb& parent) override {
    auto* host = new CMyOwnerDrawn(owner);
    parent.AddOwnedChild(host, false);
    return host;
  }
};

}  // namespace

visual_factory& panel_visual_factory() {
  // Made on the first call; C++ guarantees that this happens once, even when threads race for it.
  static gui_visual_factory factory;
  return factory;
}

// --- CViewHost ---

CViewHost::CViewHost(ui::window_tree& tree, int view_type, const ui::rect& r, uint32_t flags, ui::window* parent)
    : tree_(tree), parent_window_(parent), view_type_(view_type) {
  SetFlags(flags, true);
  SetRectTo(r);
}

// Hide is named with its class because virtual dispatch in a destructor stops at this class.
// Afterwards the children that still name this host as their parent lose that pointer; one that
// has moved to another parent keeps its new one.
CViewHost::~CViewHost() {
  CViewHost::Hide();
  for (CVisualOb* child : children_)
    if (child->GetParent() == this) child->SetParent(nullptr);
}

// The parent window is read here, so SetParentWindow has to be called before the window is first
// made.
void CViewHost::Show() {
  CreateWindowOn(&tree_, parent_window_);
  CWndOb::Show();
}

SkinInfo* CViewHost::GetSkin() {
  // A structure view draws boxes and plug labels in its own colours and fonts, whatever the skin.
  if (view_type_ == kViewStructure) return CWndOb::GetSkin();
  return skin::find_skin(skin::kDefaultSkinName, nullptr);
}
