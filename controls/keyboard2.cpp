#include "controls/keyboard2.h"

#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(Ctl_Keyboard2, 1)

std::unique_ptr<CDocOb> Ctl_Keyboard2::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_Keyboard2>(type);
}

void Ctl_Keyboard2::Serialize(CArchive& ar) {
  CUG::Serialize(ar);
  if (ar.IsStoring()) write_doc_rect(ar, panel_rect_);
  else panel_rect_ = read_doc_rect(ar);
}

doc_rect Ctl_Keyboard2::GetRect(int view_type) {
  return view_type == kViewPanel ? panel_rect_ : CUG::GetRect(view_type);
}

void Ctl_Keyboard2::SetRect(int view_type, const doc_rect& rect) {
  if (view_type != kViewPanel) {
    CUG::SetRect(view_type, rect);
    return;
  }
  if (rect == panel_rect_) return;
  panel_rect_ = rect;
  NotifyAll(kNotifyRectChanged, kViewPanel);
}

void Ctl_Keyboard2::ClearDspUnit() {
  held_.fill(0);
  NotifyAll(kNotifyRedraw, 0);
  CUG::ClearDspUnit();
}
