/*
 * Gives the objects of a patch their common behaviour: the stored module type, the way to the
 * document, selection, deletion and the properties view. The base holds no link to the document;
 * requests climb through the container services to the container's module and on from there, and
 * come to nothing where a link is missing. Readers hold a read scope, which sets the per-thread
 * file version that Serialize branches on and keeps destructors from notifying. Visuals are left
 * to the installed factory.
 */
#include "core/doc_ob.h"

#include <atomic>

#include "core/application.h"
#include "core/container.h"
#include "core/cug.h"
#include "core/document.h"
#include "core/plug.h"
#include "core/visual_factory.h"
#include "core/wire.h"
#include "platform/classlib/archive.h"
#include "platform/ui/menu.h"

RV_IMPLEMENT_SERIAL(CDocOb, 1)

namespace {
std::atomic<const module_type_lookup*> type_lookup{nullptr};
thread_local int32_t file_version = CDocOb::kCurrentFileVersion;
// A count and not a flag, because read scopes nest: ReadFile opens one and LoadArchive another,
// and the depth must stay above zero until the outer one ends.
thread_local int read_depth = 0;
thread_local int host_ports_left_out = 0;
thread_local CDocOb::NamingPlaces* naming_places = nullptr;
}  // namespace

void set_module_type_lookup(const module_type_lookup* lookup) { type_lookup.store(lookup); }
const module_type_lookup* get_module_type_lookup() { return type_lookup.load(); }

int32_t CDocOb::GetFileVersion() { return file_version; }
void CDocOb::SetFileVersion(int32_t version) { file_version = version; }

CDocOb::ReadScope::ReadScope(int32_t version) : previous_version_(file_version) {
  file_version = version;
  ++read_depth;
}

CDocOb::ReadScope::~ReadScope() {
  --read_depth;
  file_version = previous_version_;
}

bool CDocOb::IsReading() { return read_depth > 0; }

// The scopes form a stack through previous_, so only the innermost one on the thread receives
// notes, and they must end in reverse order of creation.
CDocOb::NamingPlaces::NamingPlaces() : previous_(naming_places) { naming_places = this; }
CDocOb::NamingPlaces::~NamingPlaces() { naming_places = previous_; }

void CDocOb::NamingPlaces::NotePluginId(const CArchive& ar, uint64_t left_before) {
  // Bytes left shrink as the text is read: 500 before and 480 after mark a text record of 20
  // bytes.
  if (naming_places) naming_places->plugin_id = place{left_before, ar.GetBytesLeft()};
}

void CDocOb::NamingPlaces::NoteTitle(const CArchive& ar, const CDocOb* module, uint64_t left_before) {
  if (naming_places) naming_places->titles[module] = place{left_before, ar.GetBytesLeft()};
}

CDocOb::HostPortsLeftOutScope::HostPortsLeftOutScope() { ++host_ports_left_out; }
CDocOb::HostPortsLeftOutScope::~HostPortsLeftOutScope() { --host_ports_left_out; }

// Answers false at once while no left-out scope lives. A wire is judged by the owners of its two
// plugs; an end without a plug or an owner does not count.
bool CDocOb::IsLeftOut(const CDocOb* object) {
  if (host_ports_left_out == 0 || object == nullptr) return false;
  if (object->IsHostPort()) return true;
  const auto* wire = dynamic_cast<const CLine2*>(object);
  if (wire == nullptr) return false;
  for (const CPlug2* end : {wire->GetFromPlug(), wire->GetToPlug()})
    if (end && end->GetOwner() && end->GetOwner()->IsHostPort()) return true;
  return false;
}

void CDocOb::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(type_ ? type_->GetUniqueId() : std::string());
    return;
  }
  const int32_t v = GetFileVersion();
  const module_type_lookup* lookup = get_module_type_lookup();
  // The value is read even when no lookup is installed or the index is negative, since skipping it
  // would shift the fields that follow. Version 50 reads an index and then the container
  // reference, version 60 only the index, version 90 only the id text, and version 5 only the
  // reference.
  if (v >= 8 && v <= 78) {
    const int32_t index = ar.ReadInt32();
    if (index >= 0 && lookup) type_ = lookup->at_index(index);
  } else if (v >= 79) {
    const std::string id = ar.ReadString();
    if (lookup) {
      if (const Module_Info* found = lookup->find_by_id_string(id)) {
        if (const Module_Info* entry = lookup->at_index(found->GetModuleId())) type_ = entry;
      }
    }
  }
  // Files before 59 named the container here; the container's own record now places the object.
  if (v < 59) ar.ReadRef<CUG>();
}

CRavelcordDocBase* CDocOb::GetDocument() {
  ContainerServices* container = GetContainerServices();
  if (!container || !container->AsModule()) return nullptr;
  return container->AsModule()->GetDocument();
}

void CDocOb::ShowHelp() {
  // The plug-in build's application has no help viewer; the topic is "Modules.htm#mod_<id>".
  if (CRavelcordDocBase* document = GetDocument(); document && document->GetApp())
    document->GetApp()->ShowHelpTopic();
}

void CDocOb::OnCommand(int view_type, int command_id) {
  // "Properties..." ends every object's context menu (BuildContextMenu), so every object opens
  // its properties view for it: the panel's group boxes, sub-panels and tab boxes among them.
  if (command_id == kCommandProperties) OpenPropertiesView();
  else if (command_id == kCommandHelp) ShowHelp();
  else if (CContainer* container = GetContainer(); container && CContainer::IsEditCommand(command_id))
    container->OnChildEditCommand(this, view_type, command_id);
}

namespace {
visual_factory* installed_visual_factory = nullptr;
}  // namespace

void set_visual_factory(visual_factory* factory) { installed_visual_factory = factory; }
visual_factory* get_visual_factory() { return installed_visual_factory; }

// Uses the remembered application instead of CancelIdle(), because in this destructor the virtual
// GetContainerServices() already resolves to the base version, which answers null, so no document
// would be found.
CDocOb::~CDocOb() {
  if (CRavelcordAppBase* app = idle_app_.load()) app->CancelIdle(this);
  if (!IsReading()) NotifyAll(kNotifyGoingAway, 0);
}

CVisualOb* CDocOb::CreateVisual(int view_type) {
  return installed_visual_factory ? installed_visual_factory->create_visual(*this, view_type) : nullptr;
}

void CDocOb::BuildClientView(CVisualOb& host) {
  if (installed_visual_factory) installed_visual_factory->build_client_view(*this, host);
}

void CDocOb::BuildContextMenu(ui::menu& menu, int x, int y, int view_type) {
  if (CContainer* container = GetContainer()) container->AppendEditMenu(menu, view_type);
  menu.append(kCommandProperties, "Properties...");
}

void CDocOb::BringToFront() {
  if (CContainer* container = GetContainer()) container->BringToFront(this);
}

// A type named "Slider" with the title "Cutoff" gives "Slider 'Cutoff'"; a title equal to the
// type's name gives just "Slider".
std::string CDocOb::GetViewTitle() {
  std::string title;
  if (const Module_Info* type = GetModuleType()) title = type->GetName();
  if (const std::string own = GetTitle(); own != title) title += " '" + own + "'";
  return title;
}

void CDocOb::OpenPropertiesView() {
  if (CRavelcordDocBase* document = GetDocument()) document->OpenView(this, kViewProperties, GetViewTitle());
}

void CDocOb::Delete() { DeleteFrom(GetContainerServices()); }

// Unless the container does not hold it, the object is gone when this returns, so the caller must
// not touch it afterwards. An object in no container must have come from new.
void CDocOb::DeleteFrom(ContainerServices* container) {
  if (!container) {
    delete this;
    return;
  }
  std::unique_ptr<CDocOb> self = container->RemoveChild(this);
  CUG* parent = container->AsModule();
  if (CRavelcordDocBase* document = parent ? parent->GetDocument() : nullptr) {
    document->UpdateAllViews(kNotifySubPanelDeleted);
    document->SetModifiedFlag(true);
  }
  // A container that does not hold the object is not its owner either: deleting it here would
  // free it twice.
  self.reset();
}

CContainer* CDocOb::GetContainer() {
  ContainerServices* container = GetContainerServices();
  return container ? container->AsContainer() : nullptr;
}

bool CDocOb::IsEditEnabled() {
  ContainerServices* container = GetContainerServices();
  return container && container->AsModule() && container->AsModule()->IsEditEnabled();
}

void CDocOb::SetSelected(bool selected, bool exclusive) {
  if (selected != selected_) {
    selected_ = selected;
    NotifyAll(kNotifySelected, selected ? 1 : 0);
  }
  // Reached even when the flag did not change, so choosing an already selected object exclusively
  // still clears its siblings.
  if (!exclusive) return;
  if (ContainerServices* container = GetContainerServices(); container && container->AsModule())
    container->AsModule()->SelectAllChildren(false, this);
}

int32_t CDocOb::GetTypeFlags() const { return type_ ? type_->GetFlags() : 0; }

// An object also counts as selected when the container around it is, and the question climbs from
// there; GetSelectedFlag() tells of the object alone.
bool CDocOb::IsSelected() {
  if (selected_) return true;
  ContainerServices* container = GetContainerServices();
  return container && container->AsModule() && container->AsModule()->IsSelected();
}

void CDocOb::SetModified() {
  if (CRavelcordDocBase* document = GetDocument()) document->SetModifiedFlag(true);
}

void CDocOb::RequestIdle() {
  if (CRavelcordDocBase* document = GetDocument(); document && document->GetApp())
    document->GetApp()->RequestIdle(this);
}

void CDocOb::CancelIdle() {
  if (CRavelcordDocBase* document = GetDocument(); document && document->GetApp())
    document->GetApp()->CancelIdle(this);
}

void CDocOb::MoveTo(int32_t x, int32_t y, int view_type) {
  doc_rect rect = GetRect(view_type);
  // Right and bottom shift first, while left and top still hold the old corner. Moving (10, 20,
  // 110, 70) to (50, 60) gives (50, 60, 150, 110), so the size stays 100 by 50.
  rect.right += x - rect.left;
  rect.bottom += y - rect.top;
  rect.left = x;
  rect.top = y;
  SetRect(view_type, rect);
}

std::unique_ptr<CDocOb> CDocOb::CreateByTypeName(const std::string& type_name) {
  const module_type_lookup* lookup = get_module_type_lookup();
  return lookup ? lookup->create_doc_object_by_name(type_name) : nullptr;
}

doc_rect read_doc_rect(CArchive& ar) {
  doc_rect r;
  r.left = ar.ReadInt32();
  r.top = ar.ReadInt32();
  r.right = ar.ReadInt32();
  r.bottom = ar.ReadInt32();
  return r;
}

void write_doc_rect(CArchive& ar, const doc_rect& r) {
  ar.WriteInt32(r.left);
  ar.WriteInt32(r.top);
  ar.WriteInt32(r.right);
  ar.WriteInt32(r.bottom);
}
