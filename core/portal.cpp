/*
 * Keeps the choice of a sub-panel as the title text of a child, not as a pointer or number. The
 * list of choices is built anew from the container's children at each lookup, and item values are
 * turned into text and back against it. A new choice or scroll mode is stored first and announced
 * afterwards, so that listeners find the new state.
 */
#include "core/portal.h"

#include "core/bound_parameters.h"
#include "core/container.h"
#include "core/iterators.h"
#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(CPortal, 1)

namespace {

// A child whose panel a sub-panel can show. Hosted plug-in modules are known by their class name,
// so that the document layer need not know the hosting layer.
bool shows_a_panel(CDocOb* child) {
  // Decided by type, so a class derived from CContainer passes too.
  if (dynamic_cast<CContainer*>(child)) return true;
  const CRuntimeClass* cls = child->GetRuntimeClass();
  return cls && std::string_view(cls->m_lpszClassName) == "Ctl_VST_Plugin";
}

}  // namespace

CPortal::CPortal(const Module_Info* type)
    : CDocOb(type),
      sub_panel_parameter_(parameter_cug_xtra2::parameter_cug_xtra2_int_list(
          this, "Sub Panel", &CPortal::SetSubPanelIndex, &CPortal::GetSubPanelIndex, &CPortal::GetSubPanelList)),
      scroll_bars_parameter_(parameter_cug_xtra2::parameter_cug_xtra2_int(
          this, "Scroll Bars", &CPortal::SetScrollBarMode, &CPortal::GetScrollBarMode, "Auto,None,Enable")) {}

CPortal::~CPortal() { place_.NotifyContainer(kNotifyRemoving, this); }

std::unique_ptr<CDocOb> CPortal::CreateInstance(const Module_Info* type) {
  return std::make_unique<CPortal>(type);
}

void CPortal::Serialize(CArchive& ar) {
  CDocOb::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteString(shown_name_);
    write_doc_rect(ar, place_.rect);
    ar.WriteInt32(scroll_bar_mode_);
    return;
  }
  shown_name_ = ar.ReadString();
  place_.rect = read_doc_rect(ar);
  // An older record has no mode field; reading one would take bytes that belong to whatever
  // follows.
  scroll_bar_mode_ = GetFileVersion() >= 68 ? ar.ReadInt32() : kScrollModeOfOldFiles;
}

void CPortal::Delete() {
  // Must come before the base call, while the pointer handed out still names a live object.
  NotifyAll(kNotifySubPanelDeleted, reinterpret_cast<intptr_t>(this));
  CDocOb::Delete();
}

void CPortal::SetRect(int view_type, const doc_rect& rect) {
  if (place_.Set(view_type, rect)) NotifyAll(kNotifyRectChanged, kViewPanel);
}

std::unique_ptr<ParameterIterator> CPortal::NewParameterIterator() {
  return std::make_unique<DualIterator>(std::make_unique<SingleIterator>(sub_panel_parameter_.get()),
                                        std::make_unique<SingleIterator>(scroll_bars_parameter_.get()));
}

std::string CPortal::GetSubPanelList() {
  std::string list = "<none>";
  if (CContainer* container = GetContainer()) {
    for (const auto& child : container->GetChildren())
      if (dynamic_cast<CUG*>(child.get()) && shows_a_panel(child.get())) list += "," + child->GetTitle();
  }
  sub_panel_list_ = list;
  return sub_panel_list_;
}

int CPortal::GetSubPanelIndex() {
  it_enum_list items(GetSubPanelList());
  for (items.First(); !items.IsDone(); items.Next())
    if (items.CurrentItem()->text == shown_name_) return items.CurrentItem()->value;
  return 0;
}

void CPortal::SetSubPanelIndex(int index) {
  it_enum_list items(GetSubPanelList());
  for (items.First(); !items.IsDone(); items.Next()) {
    if (items.CurrentItem()->value != index) continue;
    shown_name_ = items.CurrentItem()->text;
    AnnounceTargetChanged();
    return;
  }
}

void CPortal::SetScrollBarMode(int mode) {
  scroll_bar_mode_ = mode;
  AnnounceTargetChanged();
}

void CPortal::AnnounceTargetChanged() {
  NotifyAll(kNotifySubPanelTargetChanged, reinterpret_cast<intptr_t>(this));
  place_.NotifyContainer(kNotifyChildChanged, this);
}
