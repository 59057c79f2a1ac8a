#include "controls/ctl_wnd.h"

#include <algorithm>
#include <vector>

#include "controls/control.h"
#include "core/cug_with_patches.h"
#include "gui/client_view.h"
#include "gui/patch_sel_decorator.h"
#include "gui/plug_wnd.h"
#include "gui/skin_font.h"
#include "gui/ug_wnd_title.h"
#include "platform/ui/keys.h"

namespace {

class framing_visual_factory : public visual_factory {
 public:
  CVisualOb* create_visual(CDocOb& object, int view_type) override {
    auto* module = dynamic_cast<CUG*>(&object);
    if (!module) return panel_visual_factory().create_visual(object, view_type);
    auto* frame = new Ctl_Wnd(module, view_type);
    if (view_type == kViewStructure) frame->SetFlags(kVisualCentred, true);
    return frame;
  }
  CVisualOb* create_plug_visual(CPlug2& plug, int view_type) override {
    return panel_visual_factory().create_plug_visual(plug, view_type);
  }
  void add_plug_labels(CUG& module, CVisualOb& frame) override {
    panel_visual_factory().add_plug_labels(module, frame);
  }
  void build_client_view(CDocOb& object, CVisualOb& host) override {
    panel_visual_factory().build_client_view(object, host);
  }
  void destroy_visual(CVisualOb* visual) override { panel_visual_factory().destroy_visual(visual); }
  CVisualOb* create_owner_drawn_host(hasOwnerDrawn& owner, CVisualOb& parent) override {
    return panel_visual_factory().create_owner_drawn_host(owner, parent);
  }
  void add_module_title(CUG& module, CVisualOb& frame, bool title_on_panel) override {
    ::add_module_title(module, frame, title_on_panel);
  }
  CVisualOb* create_program_selector(CUG_with_patches& object, CVisualOb* content) override {
    auto* strip = new CPatchSelDecorator(&object);
    content->SetFlags(kVisualOwned, true);
    strip->AddCell(content, 1, 0);
    return strip;
  }
  void show_program_menu(CVisualOb& at, int x, int y, const generic_parameter& parameter) override {
    // The menu holds the capture while it is open: the press's capture goes first.
    at.ReleaseMouse();
    at.ShowProgramMenu(at.MapToScreen({x, y}), parameter);
  }
  ui::rect draw_skin_text(CVisualOb& host, ui::canvas& dc, const std::string& category, int x, int y,
                          const std::string& text, bool right_aligned) override {
    skin::font_selector selector(host.GetSkin(), dc, category, ui::align_left | ui::align_top);
    const int32_t width = dc.text_extent(text).width;
    const int32_t height = dc.text_extent(text.empty() ? std::string(" ") : text).height;
    const int32_t left = right_aligned ? x - width : x;
    dc.text_out(left, y, text);
    selector.restore();
    return {left, y, left + width, y + height};
  }
};

// Whether r covers a neighbour that the stored rectangle left free.
bool covers_new_neighbour(const ui::rect& r, const ui::rect& stored, const std::vector<ui::rect>& neighbours) {
  return std::any_of(neighbours.begin(), neighbours.end(), [&](const ui::rect& n) {
    return !ui::intersect(r, n).empty() && ui::intersect(stored, n).empty();
  });
}

}  // namespace

ui::rect place_grown_frame(const ui::rect& stored, visual_size size, const std::vector<ui::rect>& neighbours) {
  const ui::rect right_down{stored.left, stored.top, stored.left + size.cx, stored.top + size.cy};
  if (!covers_new_neighbour(right_down, stored, neighbours)) return right_down;
  // Growing towards the left or up keeps the far edge where it was stored; only an edge that
  // grows moves, and never past the view's origin.
  const int32_t dx = size.cx > stored.width() ? size.cx - stored.width() : 0;
  const int32_t dy = size.cy > stored.height() ? size.cy - stored.height() : 0;
  const ui::point shifts[] = {{dx, 0}, {0, dy}, {dx, dy}};
  for (const ui::point shift : shifts) {
    if ((shift.x == 0 && shift.y == 0) || stored.left < shift.x || stored.top < shift.y) continue;
    const ui::rect moved = ui::offset(right_down, -shift.x, -shift.y);
    if (!covers_new_neighbour(moved, stored, neighbours)) return moved;
  }
  return right_down;
}

visual_factory& module_visual_factory() {
  static framing_visual_factory factory;
  return factory;
}

Ctl_Wnd::Ctl_Wnd(CUG* module, int view_type) : module_(module) {
  SetFlags(
      kVisualOwned | kVisualMovable | kVisualSelectable | kVisualTooltip | kVisualHitThroughChildrenUnlessEditing,
      true);
  // Where the module was stored; the frame keeps the two in step from here on.
  ui::rect r = module ? to_ui(module->GetRect(view_type)) : ui::rect{};
  CVisualOb::SetRect(r);
}

Ctl_Wnd::~Ctl_Wnd() { Ctl_Wnd::Hide(); }

void Ctl_Wnd::OnNotify(Notifier* source, int code, intptr_t data) {
  if (code == kNotifyTitleChanged) return;
  if (code == kNotifySelected) NotifyPlugWindows(CPlugWnd::kNotifyModuleSelection, 0);
  CBorder::OnNotify(source, code, data);
}

std::string Ctl_Wnd::GetCaption() {
  auto* control = dynamic_cast<CControl*>(module_);
  if (!control) return {};
  const std::string& hint = control->GetHint();
  const std::string value = control->GetValueText(-1);
  return hint.empty() ? value : hint + " : " + value;
}

CDocOb* Ctl_Wnd::GetDocOb() { return module_; }

void Ctl_Wnd::Show() {
  if (HasFlags(kVisualShown)) return;
  Watch(true);
  auto* group = new CGroup;
  group->SetSpacing(0, 0);
  group->SetFlags(kVisualOwned | kVisualParentCaption, true);
  CBorder::AddChild(group, false);
  if (module_) {
    module_->BuildVisuals(*this);
    // The frame's own rectangle, which is the module's: a plain module on the panel keeps none of
    // its own, so a frame placed while hidden (into a tab box and back) would lose its place.
    const ui::rect stored = GetRect();
    const visual_size min = GetMinSize();
    int32_t width = min.cx;
    int32_t height = min.cy;
    if (HasFlags(kVisualResizable)) {
      width = std::max(stored.width(), min.cx);
      height = std::max(stored.height(), min.cy);
    }
    // A frame that needs more room than it was stored with must not lie over a neighbour's
    // widgets: a drop-down box, a window of its own, would cover whatever the frame paints there.
    std::vector<ui::rect> neighbours;
    CVisualOb* parent = width > stored.width() || height > stored.height() ? GetParent() : nullptr;
    if (parent)
      for (CVisualOb* sibling : parent->Children())
        if (sibling != this && dynamic_cast<Ctl_Wnd*>(sibling)) neighbours.push_back(sibling->GetRect());
    ui::rect placed = place_grown_frame(stored, {width, height}, neighbours);
    SetRect(placed);
  }
  CBorder::Show();
}

void Ctl_Wnd::SetRect(ui::rect& r) {
  CBorder::SetRect(r);
  const int view_type = GetViewType();
  if (module_ && view_type != 0) module_->SetRect(view_type, {r.left, r.top, r.right, r.bottom});
  NotifyPlugWindows(CPlugWnd::kNotifyLaidOut, 0);
}

void Ctl_Wnd::NotifyPlugWindows(int code, intptr_t data) {
  CGroup* group = GetGroup();
  if (!group) return;
  for (CVisualOb* child : group->Children())
    if (auto* label = dynamic_cast<CPlugWnd*>(child)) label->OnNotify(nullptr, code, data);
}

void Ctl_Wnd::AddChild(CVisualOb* child, bool at_front) {
  CGroup* group = GetGroup();
  if (!group) {
    CBorder::AddChild(child, at_front);
    return;
  }
  group->AddCell(child, group->GetRowCount(), 0);
}

void Ctl_Wnd::HandleKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
  int dx = 0;
  int dy = 0;
  switch (key) {
    case ui::keys::kLeft: dx = -1; break;
    case ui::keys::kUp: dy = -1; break;
    case ui::keys::kRight: dx = 1; break;
    case ui::keys::kDown: dy = 1; break;
    default: break;
  }
  // One pixel, whatever the grid: the move goes round the snapping of the view. A locked panel
  // keeps its layout, as it does against the mouse.
  if ((dx != 0 || dy != 0) && IsEditMode())
    if (CVisualOb* view = GetParent())
      for (CVisualOb* child : view->Children())
        if (child->HasSelectedDocOb()) child->SetRectTo(ui::offset(child->GetRect(), dx, dy));
  CBorder::HandleKeyDown(key, repeat, flags);
}

void Ctl_Wnd::Paint(ui::canvas& dc) {
  if (HasFlags(kVisualCentred)) dc.fill_rect(GetLocalRect(), kFaceColour);
  CBorder::Paint(dc);
}

void Ctl_Wnd::FillContextMenu(ui::menu& menu, int x, int y) {
  if (module_) module_->BuildContextMenu(menu, x, y, GetViewType());
}
