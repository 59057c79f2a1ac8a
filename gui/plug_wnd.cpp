/*
 * Shows one plug as a text label and passes news between the plug and the view around it. The
 * label watches its plug from construction until its own destruction or the plug's farewell, after
 * which plug_ is null and the work that needs a plug is skipped. Layout notices go through
 * OnNotify to UpdatePosition, which hands the plug its wire end in the root view's coordinates.
 */
#include "gui/plug_wnd.h"

#include "core/cug.h"
#include "core/plug.h"
#include "engine/interface_object.h"
#include "gui/my_view.h"

namespace {

CMyView* root_view_of(CVisualOb* node) {
  // The climb starts at the parent, so the node itself is never the answer; null means that no
  // ancestor is a CMyView.
  for (CVisualOb* up = node->GetParent(); up; up = up->GetParent())
    if (auto* view = dynamic_cast<CMyView*>(up)) return view;
  return nullptr;
}

}  // namespace

CPlugWnd::CPlugWnd(CPlug2* plug) : plug_(plug) {
  if (plug_) plug_->AddWatcher(this);
  SetFontCategory("plug");
  SetFlags(kVisualTooltip | kVisualOwned, true);
  // Unlike a plain label, the plug label takes the presses that start a wire.
  SetFlags(kVisualHitThroughChildren, false);
  if (plug_) SetText(plug_->get_name());
}

CPlugWnd::~CPlugWnd() {
  if (plug_) plug_->RemoveWatcher(this);
}

ui::point CPlugWnd::ConnectionPoint() {
  const ui::rect r = GetLocalRect();
  const bool output = plug_ && plug_->GetDirection() == DR_OUT;
  // A label 40 wide and 15 high gives (41, 7) for an output and (-1, 7) for an input or a missing
  // plug.
  return {output ? r.width() + 1 : -1, r.height() / 2};
}

void CPlugWnd::UpdatePosition() {
  CMyView* view = root_view_of(this);
  if (!plug_ || !view) return;
  const ui::point at = MapPointTo(view, ConnectionPoint());
  plug_->SetPosition(at.x, at.y);
}

void CPlugWnd::Show() {
  if (plug_) {
    SetStyle(kStyleRightAligned, plug_->GetDirection() == DR_OUT);
    SetStyle(kStyleTransparent, true);
    SetTextColour(static_cast<int32_t>(CPlug2::GetDatatypeColour(plug_->GetDatatype(), false)));
    SetText(plug_->get_name());
  }
  CMyTextLabel::Show();
}

std::string CPlugWnd::GetCaption() {
  const InterfaceObject* row = plug_ ? plug_->GetInterfaceObject() : nullptr;
  if (!row) return {};
  std::string help = row->GetComment();
  const size_t stop = help.find('.');
  // "Gain. In dB" becomes "Gain". Only the first full stop is looked at, so ".5 steps. Fine" stays
  // whole.
  if (stop != std::string::npos && stop != 0) help.resize(stop);
  return help;
}

void CPlugWnd::OnNotify(Notifier* source, int code, intptr_t data) {
  if (plug_ && source == static_cast<Notifier*>(plug_)) {
    if (code == kNotifyGoingAway) {
      // Forgetting the plug here keeps the destructor from calling RemoveWatcher on an object that
      // is gone.
      plug_ = nullptr;
      return;
    }
    if (code == kNotifyHighlightSet) {
      SetTextColour(static_cast<int32_t>(data));
      return;
    }
  }
  if (source == nullptr && code == kNotifyLaidOut) {
    UpdatePosition();
    return;
  }
  if (source == nullptr && code == kNotifyModuleSelection) {
    if (plug_) plug_->NotifyLines(kNotifySelected, 0);
    return;
  }
  CMyTextLabel::OnNotify(source, code, data);
}

void CPlugWnd::HandleLButtonDown(uint32_t key_flags, int x, int y) {
  if (!IsEditMode()) return;
  LButtonDownBody(key_flags, x, y);
  if (CMyView* view = root_view_of(this)) view->BeginConnection(this);
}
