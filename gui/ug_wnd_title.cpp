/*
 * Puts a title strip on a module's frame and keeps it in step with the module. While shown, the
 * strip watches the module and turns its selection and mute notices into colours and a style;
 * while hidden it is not told of them, so Show asks for the selection again. add_module_title
 * chooses the kind of strip for the view and hands it to the frame.
 */
#include "gui/ug_wnd_title.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/cug.h"
#include "core/module_info.h"
#include "core/notifier.h"
#include "gui/skin_font.h"

namespace {

// The icons are drawn, not loaded: a grey box within a box for a container, a red cross for the
// mute mark.
void draw_icon(ui::canvas& dc, int icon_id, ui::point at) {
  const int32_t s = CUGWndTitle::kIconSize;
  const ui::rect box{at.x, at.y, at.x + s, at.y + s};
  if (icon_id == CUGWndTitle::kIconMuted) {
    dc.fill_rect({box.left + 2, box.top + 2, box.right - 2, box.bottom - 2}, skin::colour_of(0xFFFFFF));
    // Red is in the lowest byte of these colour values, so 0x0000FF is red.
    const ui::pen red{skin::colour_of(0x0000FF), 2};
    dc.line({box.left + 4, box.top + 4}, {box.right - 4, box.bottom - 4}, red);
    dc.line({box.right - 4, box.top + 4}, {box.left + 4, box.bottom - 4}, red);
    return;
  }
  if (icon_id == CUGWndTitle::kIconContainer) {
    dc.frame_rect({box.left + 1, box.top + 2, box.right - 1, box.bottom - 2}, skin::colour_of(0x404040));
    dc.fill_rect({box.left + 5, box.top + 6, box.right - 5, box.bottom - 6}, skin::colour_of(0x808080));
  }
}

}  // namespace

CUGWndTitle::CUGWndTitle(CUG* module)
    : CMyTextLabel(module ? module->GetTitle() : std::string()), module_(module) {
  // Unlike a plain label, the strip takes its clicks: the module is picked and dragged by it.
  SetFlags(kVisualHitThroughChildren, false);
  if (module) SetStyle2(module->IsMuted());
}

CUGWndTitle::~CUGWndTitle() {
  CUGWndTitle::Hide();
  WatchModule(false);
}

void CUGWndTitle::WatchModule(bool on) {
  // watching_ pairs each AddWatcher with one RemoveWatcher, so Hide followed by the destructor
  // removes the watcher only once.
  if (!module_ || on == watching_) return;
  watching_ = on;
  if (on) module_->AddWatcher(this);
  else module_->RemoveWatcher(this);
}

void CUGWndTitle::SetIcon(int icon_id) {
  icon_id_ = icon_id;
  Invalidate();
}

void CUGWndTitle::Show() {
  if (HasFlags(kVisualShown)) return;
  WatchModule(true);
  CMyTextLabel::Show();
  if (module_) ShowSelected(module_->IsSelected());
}

void CUGWndTitle::Hide() {
  WatchModule(false);
  CMyTextLabel::Hide();
}

void CUGWndTitle::ShowSelected(bool selected) {
  // Selection colours belong to the structure view; in other views the strip keeps the colours it
  // has.
  if (GetViewType() != kViewStructure) return;
  SetTextColour(selected ? kActiveCaptionText : kInactiveCaptionText);
  SetBackColour(selected ? kActiveCaption : kInactiveCaption);
}

void CUGWndTitle::OnNotify(Notifier* source, int code, intptr_t data) {
  if (module_ && source == module_) {
    switch (code) {
      case kNotifyGoingAway:
        // The module forgets its watchers itself as it goes.
        module_ = nullptr;
        // With module_ null and this cleared, the later Hide and destructor do not touch the
        // module that is gone.
        watching_ = false;
        return;
      case kNotifySelected: ShowSelected(data != 0); return;
      case kNotifyMuteToggled:
        // The data points at the module's mute flag.
        SetStyle2(data != 0 && *reinterpret_cast<const bool*>(data));
        return;
      default: break;
    }
  }
  CMyTextLabel::OnNotify(source, code, data);
}

visual_size CUGWndTitle::GetMinSize() {
  visual_size size = CMyTextLabel::GetMinSize();
  size.cx = std::max(size.cx, kMinWidth);
  // Added after the minimum width is applied, so the icon's room comes on top of kMinWidth instead
  // of out of it.
  if (icon_id_ != kIconNone || (GetStyle() & kStyleHelpIcon)) size.cx += kIconSize;
  return size;
}

void CUGWndTitle::Paint(ui::canvas& dc) {
  CMyTextLabel::Paint(dc);
  // The style takes precedence over the icon set by SetIcon: a container's strip with
  // kStyleHelpIcon shows the red cross, not the boxes.
  const int icon = GetStyle() & kStyleHelpIcon ? kIconMuted : icon_id_;
  if (icon == kIconNone) return;
  const ui::rect r = GetLocalRect();
  draw_icon(dc, icon, {r.right - kIconSize, r.top});
}

CMyTextLabel* add_module_title(CUG& module, CVisualOb& frame, bool title_on_panel) {
  const int view_type = frame.GetViewType();
  CMyTextLabel* strip = nullptr;
  if (view_type == kViewPanel && !title_on_panel) {
    // A panel without titles still gets a strip, but a plain label that does not follow the
    // module.
    strip = new CMyTextLabel("   ");
  } else {
    auto* title = new CUGWndTitle(&module);
    title->SetFontCategory(view_type == kViewStructure ? "module_title" : "control_label");
    if (const Module_Info* type = module.GetModuleType(); type && type->GetName() == "Container")
      title->SetIcon(CUGWndTitle::kIconContainer);
    strip = title;
  }
  // The frame owns the strip from here on; the returned pointer is for further setup and must not
  // be deleted by the caller.
  frame.AddOwnedChild(strip, true);
  if (view_type == kViewPanel) {
    strip->SetStyle1(true);
    strip->SetStyle8(true);
  }
  return strip;
}
