/*
 * Holds the document side of a tabbed box: the tab list and the tabs built from it, a panel
 * rectangle, and links to objects that the container owns, each with a tab index. Loading takes
 * two steps: Serialize accepts the links as recorded, then OnLoaded drops those that are not the
 * container's children. Once SetContainer has run, a watcher on the container's module removes a
 * link when its object is announced as going.
 */
#include "gui/tab_box.h"

#include <algorithm>

#include "core/bound_parameters.h"
#include "core/container.h"
#include "core/cug.h"
#include "core/iterators.h"
#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(CTabBox, 1)

CTabBox::CTabBox(const Module_Info* type)
    : CDocOb(type),
      tab_list_parameter_(parameter_cug_xtra2::parameter_cug_xtra2_text(this, "Tab List", &CTabBox::SetTabList,
                                                                        &CTabBox::GetTabList)) {}

CTabBox::~CTabBox() {
  tagged_.clear();
  // While links read may dangle, the container may be gone already.
  if (!IsReading()) Watch(place_.container, false);
  place_.NotifyContainer(kNotifyRemoving, this);
}

std::unique_ptr<CDocOb> CTabBox::CreateInstance(const Module_Info* type) {
  return std::make_unique<CTabBox>(type);
}

void CTabBox::Watch(ContainerServices* container, bool on) {
  CUG* module = container ? container->AsModule() : nullptr;
  if (!module) return;
  if (on) module->AddWatcher(&child_watch_);
  else module->RemoveWatcher(&child_watch_);
}

void CTabBox::SetContainer(ContainerServices* container) {
  if (container == place_.container) return;
  // The old container is unwatched while place_ still names it. The early return above keeps a
  // repeated call from registering the watcher twice.
  Watch(place_.container, false);
  place_.container = container;
  Watch(container, true);
}

void CTabBox::ChildWatch::OnNotify(Notifier*, int code, intptr_t data) {
  // The pointer is only compared with the stored links, not followed.
  if (code == kNotifyRemoving) box_->RemoveTagged(reinterpret_cast<const CDocOb*>(data));
}

void CTabBox::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    CDocOb::Serialize(ar);
    ar.WriteString(tab_list_);
    write_doc_rect(ar, place_.rect);
    for (const tagedDocObject& t : tagged_) {
      ar.WriteObject(t.object);
      ar.WriteInt32(t.tab);
    }
    ar.WriteObject(nullptr);
    return;
  }
  if (GetFileVersion() > 40) {
    CDocOb::Serialize(ar);
  } else if (const module_type_lookup* lookup = get_module_type_lookup()) {
    // So the old files say; tab boxes of such files are not known to exist.
    SetModuleType(lookup->find_by_name("Panel Group"));
  }
  // Reading stores the list only; tabs_ stays as it was until RebuildTabs runs.
  tab_list_ = ar.ReadString();
  place_.rect = read_doc_rect(ar);
  tagged_.clear();
  // The placed objects are the container's children: links here, owned by the container's list.
  while (CObject* object = ar.ReadRef<CObject>()) {
    // The tab is read before the object's type is checked, so a record of another type is skipped
    // whole and the next read starts at the right place.
    const int32_t tab = ar.ReadInt32();
    if (auto* doc_object = dynamic_cast<CDocOb*>(object)) tagged_.push_back({doc_object, tab});
  }
}

void CTabBox::OnLoaded() {
  CDocOb::OnLoaded();
  // A record may name any object: only the container's own children can be placed in the box,
  // and only they are watched for going away.
  const CContainer* container = GetContainer();
  std::erase_if(tagged_, [&](const tagedDocObject& t) {
    if (!container) return true;
    const auto& children = container->GetChildren();
    return std::none_of(children.begin(), children.end(), [&](const auto& c) { return c.get() == t.object; });
  });
}

void CTabBox::Delete() {
  // Goes out while the links and the box are still intact, because the view answers by handing its
  // visuals back and calling RemoveTagged.
  NotifyAll(kNotifyTabBoxDeleted, 0);
  tagged_.clear();
  CDocOb::Delete();
}

void CTabBox::SetRect(int view_type, const doc_rect& rect) {
  if (place_.Set(view_type, rect)) NotifyAll(kNotifyRectChanged, kViewPanel);
}

std::unique_ptr<ParameterIterator> CTabBox::NewParameterIterator() {
  return std::make_unique<SingleIterator>(tab_list_parameter_.get());
}

void CTabBox::SetTabList(const std::string& list) {
  tab_list_ = list;
  RebuildTabs();
}

void CTabBox::RebuildTabs(const TextWidth& text_width) {
  tabs_.clear();
  it_enum_list items(tab_list_);
  for (items.First(); !items.IsDone(); items.Next()) {
    const std::string& name = items.CurrentItem()->text;
    tabs_.push_back({(text_width ? text_width(name) : 0) + kTabPadding, name});
  }
  const int32_t last = static_cast<int32_t>(tabs_.size()) - 1;
  // With the list cut from three tabs to one, last is 0 and an object on tab 2 moves to 0. An
  // empty list makes last -1, which every object then gets.
  for (tagedDocObject& t : tagged_) t.tab = std::min(t.tab, last);
  place_.NotifyContainer(kNotifyChildChanged, this);
}

void CTabBox::AddTagged(CDocOb* object, int32_t tab) { tagged_.push_back({object, tab}); }

void CTabBox::RemoveTagged(const CDocOb* object) {
  auto at =
      std::find_if(tagged_.begin(), tagged_.end(), [&](const tagedDocObject& t) { return t.object == object; });
  if (at != tagged_.end()) tagged_.erase(at);
}
