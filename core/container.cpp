#include "core/container.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "core/application.h"
#include "core/bound_parameters.h"
#include "core/document.h"
#include "core/panel_box.h"
#include "core/panel_box2.h"
#include "core/plug.h"
#include "core/wire.h"
#include "engine/utilities.h"
#include "platform/classlib/archive.h"
#include "platform/ui/menu.h"

RV_IMPLEMENT_SERIAL_VERSIONABLE(CContainer, 93)

namespace {

// The document's update hint for a container whose program selector comes or goes.
constexpr int kHintPatchSelectChanged = 39;

bool is_patch_select(const Module_Info* type) {
  const module_type_lookup* lookup = get_module_type_lookup();
  return type && lookup && lookup->find_by_name("Patch Select") == type;
}

// The children of a container that are parameters (its panel controls), in list order.
class it_parameter_container : public ParameterIterator {
 public:
  explicit it_parameter_container(const CContainer::ChildList& children) : children_(children) {}
  void First() override {
    position_ = 0;
    Skip();
  }
  void Next() override {
    ++position_;
    Skip();
  }
  bool IsDone() const override { return position_ >= children_.size(); }
  generic_parameter* CurrentItem() const override {
    return dynamic_cast<generic_parameter*>(children_[position_].get());
  }

 private:
  void Skip() {
    while (position_ < children_.size() && !dynamic_cast<generic_parameter*>(children_[position_].get()))
      ++position_;
  }

  const CContainer::ChildList& children_;
  std::size_t position_ = 0;
};

}  // namespace

CContainer::CContainer(const Module_Info* type) : CUG_with_patches(type) {
  if (type) {
    skin_ = "default";
    for (int i = 0; i < kProgramCount; ++i) program_names_[i] = "Patch " + int_to_string(i + 1);
  }
  AppendParameter(std::make_unique<parameter_cug_xtra>(this, parameter_cug_xtra::kSkin));
  program_parameter_ = AppendParameter(std::make_unique<parameter_cug_xtra>(this, parameter_cug_xtra::kProgram));
  program_name_parameter_ =
      AppendParameter(std::make_unique<parameter_cug_xtra>(this, parameter_cug_xtra::kProgramName));
}

CContainer::~CContainer() {
  // Links of objects still being read may dangle (a failed read deletes them in any order).
  if (!IsReading()) {
    if (CRavelcordDocBase* document = GetDocument()) document->UpdateAllViews(kNotifySubPanelDeleted);
  }
  // Each child leaves the list before it is destroyed, so that its destructor's RemoveChild finds
  // nothing to hand back.
  while (!children_.empty()) {
    std::unique_ptr<CDocOb> last = std::move(children_.back());
    children_.pop_back();
    last.reset();
  }
}

std::unique_ptr<CDocOb> CContainer::CreateInstance(const Module_Info* type) {
  auto container = std::make_unique<CContainer>(type);
  container->GetIOModule();
  return container;
}

CContainer::ChildList::iterator CContainer::Find(const CDocOb* child) {
  return std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
}

const CContainer* CContainer::ParentContainer() const {
  ContainerServices* parent = const_cast<CContainer*>(this)->CUG::GetContainerServices();
  return parent ? parent->AsContainer() : nullptr;
}

CDocOb* CContainer::InsertChild(std::unique_ptr<CDocOb> child) {
  if (!child) return nullptr;
  CDocOb* inserted = child.get();
  child->SetContainer(this);
  if (dynamic_cast<CLine2*>(inserted)) children_.push_back(std::move(child));
  else if (read_heads_) read_heads_->push_back(std::move(child));
  else children_.insert(children_.begin(), std::move(child));
  return inserted;
}

void CContainer::Accept(NodeVisitor& visitor) {
  visitor.Visit(*this);
  for (const std::unique_ptr<CDocOb>& child : children_) visitor.Visit(*child);
}

CDocOb* CContainer::AddChild(std::unique_ptr<CDocOb> child) {
  CDocOb* added = InsertChild(std::move(child));
  if (!added) return nullptr;
  NotifyAll(kNotifyChildAdded, reinterpret_cast<intptr_t>(added));
  if (is_patch_select(added->GetModuleType())) OnPatchSelectChanged(added);
  return added;
}

std::unique_ptr<CDocOb> CContainer::RemoveChild(CDocOb* child) {
  auto at = Find(child);
  if (at == children_.end()) return nullptr;
  NotifyAll(kNotifyRemoving, reinterpret_cast<intptr_t>(child));
  // The watcher may have changed the list.
  at = Find(child);
  if (at == children_.end()) return nullptr;
  std::unique_ptr<CDocOb> taken = std::move(*at);
  children_.erase(at);
  if (is_patch_select(taken->GetModuleType())) OnPatchSelectChanged(taken.get());
  return taken;
}

void CContainer::OnPatchSelectChanged(const CDocOb*) {
  if (CRavelcordDocBase* document = GetDocument()) document->UpdateAllViews(kHintPatchSelectChanged);
  if (ContainerServices* parent = CUG::GetContainerServices(); parent && parent->AsModule())
    parent->AsModule()->NotifyAll(kNotifyChildChanged, reinterpret_cast<intptr_t>(static_cast<CUG*>(this)));
}

CLine2* CContainer::AddLine(CPlug2* a, CPlug2* b) {
  auto wire = std::make_unique<CLine2>(a, b);
  return static_cast<CLine2*>(AddChild(std::move(wire)));
}

void CContainer::BuildContextMenu(ui::menu& menu, int x, int y, int view_type) {
  CUG::BuildContextMenu(menu, x, y, view_type);
  menu.append(kCommandPanelEdit, "Panel Edit...");
  menu.append(kCommandStructure, "Structure...");
}

void CContainer::OnCommand(int view_type, int command_id) {
  CRavelcordDocBase* document = GetDocument();
  if (IsEditCommand(command_id)) {
    // From this container's own frame: the edit items are those of the container around it.
    if (CContainer* parent = GetContainer()) parent->OnChildEditCommand(this, view_type, command_id);
    else OnChildEditCommand(nullptr, view_type, command_id);
    return;
  }
  if (command_id == kCommandStructure || command_id == kCommandPanelEdit) {
    if (document)
      document->OpenView(this, command_id == kCommandStructure ? kViewStructure : kViewPanel, GetTitle());
    return;
  }
  CUG_with_patches::OnCommand(view_type, command_id);
}

void CContainer::AppendEditMenu(ui::menu& menu, int view_type) {
  if (!menu.empty()) menu.append_separator();
  // The plug-in reads its patch locked; unlocking here lets its panel edit the layout.
  menu.append(kCommandLockLayout, "Lock Layout", !IsEditEnabled());
  if (!IsEditEnabled()) return;
  // The view filters the insert menu by its own type, and carries out its commands at the point.
  CRavelcordAppBase::BuildInsertMenu(menu.append_popup("&Insert"), kFirstInsertIndexCommand, view_type);
  menu.append_separator();
  menu.append(kCommandCut, "Cu&t");
  menu.append(kCommandCopy, "&Copy");
  menu.append(kCommandPaste, "&Paste");
  menu.append(kCommandDelete, "&Delete");
}

void CContainer::ReopenViews() {
  if (CRavelcordDocBase* document = GetDocument()) {
    if (open_views_ & kViewStructure) document->OpenView(this, kViewStructure, GetTitle());
    if (open_views_ & kViewPanel) document->OpenView(this, kViewPanel, GetTitle());
  }
  for (const std::unique_ptr<CDocOb>& child : children_)
    if (auto* inner = dynamic_cast<CContainer*>(child.get())) inner->ReopenViews();
}

void CContainer::OpenPanel() {
  if (CRavelcordDocBase* document = GetDocument()) document->OpenView(this, kViewPanel, GetTitle());
}

void CContainer::BringToFront(CDocOb* child) {
  if (!IsEditEnabled()) return;
  auto at = Find(child);
  if (at == children_.end()) return;
  std::unique_ptr<CDocOb> taken = std::move(*at);
  children_.erase(at);
  InsertChild(std::move(taken));
}

int CContainer::GetFirstModulePosition() const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (dynamic_cast<CUG*>(children_[i].get())) return static_cast<int>(i);
  return -1;
}

CUG* CContainer::GetNextModule(int& position) const {
  if (position < 0 || position >= static_cast<int>(children_.size())) {
    position = -1;
    return nullptr;
  }
  auto* module = dynamic_cast<CUG*>(children_[position].get());
  int next = position + 1;
  while (next < static_cast<int>(children_.size()) && !dynamic_cast<CUG*>(children_[next].get())) ++next;
  position = next < static_cast<int>(children_.size()) ? next : -1;
  return module;
}

CUG* CContainer::GetIOModule() {
  for (int at = GetFirstModulePosition(); at >= 0;) {
    CUG* module = GetNextModule(at);
    if (module && (module->GetTypeFlags() & kTypeIoModule)) return module;
  }
  std::unique_ptr<CDocOb> made = CreateByTypeName("IO Mod");
  auto* io = dynamic_cast<CUG*>(made.get());
  if (!io) return nullptr;
  AddChild(std::move(made));
  doc_rect box = io->GetRect(kViewStructure);
  box.left += 20;
  box.right += 20;
  box.top += 20;
  box.bottom += 20;
  io->SetRect(kViewStructure, box);
  return io;
}

void CContainer::BuildVisuals(CVisualOb& frame) {
  // Only a container with programs shows the program box.
  if (HasPatchSelect()) CUG_with_patches::BuildVisuals(frame);
  else CUG::BuildVisuals(frame);
}

bool CContainer::HasPatchSelect() const {
  return std::any_of(children_.begin(), children_.end(),
                     [](const auto& c) { return is_patch_select(c->GetModuleType()); });
}

void CContainer::Serialize(CArchive& ar) {
  CUG::Serialize(ar);
  if (ar.IsStoring()) {
    const auto kept = [](const std::unique_ptr<CDocOb>& child) { return !IsLeftOut(child.get()); };
    ar.WriteInt32(static_cast<int32_t>(std::count_if(children_.begin(), children_.end(), kept)));
    for (const auto& child : children_)
      if (kept(child)) ar.WriteObject(child.get());
    write_doc_rect(ar, panel_extent_);
    write_doc_rect(ar, structure_extent_);
    ar.WriteInt32(panel_scroll_.x);
    ar.WriteInt32(panel_scroll_.y);
    ar.WriteInt32(structure_scroll_.x);
    ar.WriteInt32(structure_scroll_.y);
    ar.WriteInt32(open_views_);
    ar.WriteString(skin_);
    ar.WriteCount(kProgramCount);
    for (const std::string& name : program_names_) ar.WriteString(name);
    ar.WriteInt32(current_program_);
    return;
  }
  const int32_t v = GetFileVersion();
  ReadChildren(ar, v);
  panel_extent_ = read_doc_rect(ar);
  structure_extent_ = read_doc_rect(ar);
  if (v > 27) {
    panel_scroll_.x = ar.ReadInt32();
    panel_scroll_.y = ar.ReadInt32();
    structure_scroll_.x = ar.ReadInt32();
    structure_scroll_.y = ar.ReadInt32();
  }
  if (v > 8) open_views_ = ar.ReadInt32();
  // The installed skin list, with its fallback to "default", looks the name up once the panel
  // layer has one.
  skin_ = v >= 48 ? ar.ReadString() : std::string("default");
  NotifyAll(kNotifySkinChanged, 0);
  if (v >= 50) {
    // The program memory has exactly 128 names: names past them are dropped, missing ones stay
    // as they are.
    const uint32_t count = ar.ReadCount(1);
    for (uint32_t i = 0; i < count; ++i) {
      std::string name = ar.ReadString();
      if (i < kProgramCount) program_names_[i] = std::move(name);
    }
    const int32_t program = ar.ReadInt32();
    current_program_ = program >= 0 && program < kProgramCount ? program : 0;
  }
}

void CContainer::ReadChildren(CArchive& ar, int32_t v) {
  // Each head read goes in front of those read before it, as InsertChild puts it, also when the
  // reading stops half-way.
  ChildList heads;
  read_heads_ = &heads;
  struct join_heads {
    CContainer& container;
    ChildList& heads;
    ~join_heads() {
      container.read_heads_ = nullptr;
      container.children_.insert(container.children_.begin(), std::make_move_iterator(heads.rbegin()),
                                 std::make_move_iterator(heads.rend()));
    }
  } join{*this, heads};
  if (v >= 10) {
    const int32_t count = ar.ReadInt32();
    // Each stored reference takes at least its two-byte tag.
    if (count < 0 || static_cast<uint64_t>(count) * 2 > ar.GetBytesLeft())
      throw classlib::archive_error(classlib::archive_error::reason::bad_length);
    for (int32_t i = 0; i < count; ++i) AdoptInsertedObject(ar.ReadOwned<CObject>(), v);
    return;
  }
  // The graphic-object list of old files.
  const uint32_t count = ar.ReadCount(2);
  for (uint32_t i = 0; i < count; ++i) AdoptInsertedObject(ar.ReadOwned<CObject>(), v);
}

void CContainer::AdoptInsertedObject(std::unique_ptr<CObject> object, int32_t v) {
  if (!object) return;
  if (v < 45) {
    if (auto* legacy = dynamic_cast<CLine*>(object.get())) {
      InsertChild(std::make_unique<CLine2>(*legacy));
      return;
    }
  }
  if (auto* legacy = dynamic_cast<CPanelBox*>(object.get()); legacy && v < 10) {
    const module_type_lookup* lookup = get_module_type_lookup();
    auto box = std::make_unique<CPanelBox2>(lookup ? lookup->find_by_name(CPanelBox2::kTypeName) : nullptr);
    box->SetTitle(legacy->GetTitle());
    box->SetRect(kViewPanel, legacy->GetRect());
    InsertChild(std::move(box));
    return;
  }
  if (auto* doc_object = dynamic_cast<CDocOb*>(object.get())) {
    object.release();
    InsertChild(std::unique_ptr<CDocOb>(doc_object));
    return;
  }
  // Anything else is dropped, but a plug belongs to a module's record: freed here, it would leave
  // the wire ends and partners already read pointing at it.
  if (dynamic_cast<CPlug2*>(object.get()))
    throw classlib::archive_error(classlib::archive_error::reason::wrong_class);
}

void CContainer::Broadcast(int code) {
  for (const auto& child : children_) child->Broadcast(code);
}

CRavelcordDocBase* CContainer::GetDocument() { return document_ ? document_ : CUG::GetDocument(); }

void CContainer::OnLoaded() {
  CUG::OnLoaded();
  for (size_t i = children_.size(); i-- > 0;)
    if (i < children_.size()) children_[i]->OnLoaded();
}

bool CContainer::HasConsistentLinks() const {
  if (!PlugsMatchRows()) return false;
  // Nesting is bounded by the archive's depth, but the walk keeps its own list all the same.
  std::vector<const CContainer*> pending{this};
  while (!pending.empty()) {
    const CContainer* c = pending.back();
    pending.pop_back();
    std::unordered_set<const CDocOb*> children;
    for (const auto& child : c->children_) children.insert(child.get());
    auto holds = [&children](const CPlug2* plug) {
      return plug->GetOwner() && children.count(static_cast<const CDocOb*>(plug->GetOwner())) != 0;
    };
    for (const auto& child : c->children_) {
      if (auto* wire = dynamic_cast<const CLine2*>(child.get())) {
        // An end cut while reading an old file stays empty; an end elsewhere would join modules
        // that the engine builds into different containers.
        for (const CPlug2* end : {wire->GetFromPlug(), wire->GetToPlug()})
          if (end && !holds(end)) return false;
        if (!wire->JoinsCompatiblePlugs()) return false;
      } else if (auto* module = dynamic_cast<const CUG*>(child.get())) {
        if (!module->PlugsMatchRows()) return false;
        if (auto* inner = dynamic_cast<const CContainer*>(module)) pending.push_back(inner);
      }
    }
  }
  return true;
}

doc_rect CContainer::GetViewExtent(int view_type) {
  if (view_type == kViewPanel) return panel_extent_;
  if (view_type == kViewStructure) return structure_extent_;
  return CUG::GetViewExtent(view_type);
}

void CContainer::SetViewExtent(int view_type, const doc_rect& extent) {
  (view_type == kViewPanel ? panel_extent_ : structure_extent_) = extent;
}

doc_point CContainer::GetScrollOrigin(int view_type) {
  if (view_type == kViewPanel) return panel_scroll_;
  if (view_type == kViewStructure) return structure_scroll_;
  return {};
}

void CContainer::SetScrollOrigin(int view_type, int32_t x, int32_t y) {
  (view_type == kViewPanel ? panel_scroll_ : structure_scroll_) = doc_point{x, y};
}

bool CContainer::IsEditEnabled() {
  CRavelcordDocBase* document = GetDocument();
  return document && document->edit_enabled;
}

void CContainer::AdoptWire(CLine2* wire) {
  // The wire belongs to some container of the tree (a wire no container holds is the archive's,
  // which frees it): taking it without taking it from its owner would free it twice.
  const CContainer* top = this;
  while (const CContainer* parent = top->ParentContainer()) top = parent;
  std::vector<CContainer*> pending{const_cast<CContainer*>(top)};
  while (!pending.empty()) {
    CContainer* c = pending.back();
    pending.pop_back();
    for (const auto& child : c->children_) {
      if (child.get() == wire) {
        // Taken without notifications: the tree is being brought up to date, not edited.
        auto at = c->Find(wire);
        std::unique_ptr<CDocOb> taken = std::move(*at);
        c->children_.erase(at);
        AddChild(std::move(taken));
        return;
      }
      if (auto* inner = dynamic_cast<CContainer*>(child.get())) pending.push_back(inner);
    }
  }
}

void CContainer::UpgradeFromVersion(int32_t v) {
  CUG::UpgradeFromVersion(v);
  std::vector<CLine2*> legacy = std::move(legacy_wire_list());
  legacy_wire_list().clear();
  for (CLine2* wire : legacy) {
    if (CPlug2* to = wire->GetToPlug()) to->AppendLineIfMissing(wire);
    if (CPlug2* from = wire->GetFromPlug()) from->AppendLineIfMissing(wire);
  }
  if (v < 47) {
    std::vector<CLine2*> strays;
    for (int at = GetFirstModulePosition(); at >= 0;) {
      CUG* module = GetNextModule(at);
      for (const auto& plug : module->GetPlugs())
        for (CLine2* wire : plug->GetLines())
          if (wire->GetFromPlug() == plug.get() && Find(wire) == children_.end()) strays.push_back(wire);
    }
    for (CLine2* wire : strays)
      if (Find(wire) == children_.end()) AdoptWire(wire);
  }
  // Before any upgrade below can delete a module, each wire of the tree is in the lists of the plugs
  // it ends at (a damaged record may leave one out): a deleted module then takes along every wire
  // that ends at it, where a wire it did not list would point at its freed plug. The wires' own
  // upgrades below would list the missing ones of old records in this order too.
  if (CUG::GetContainerServices() == nullptr) ListWiresAtTheirEnds();
  // A child's upgrade may replace it by new children (at the head, already current) and delete
  // it, or delete others: walk a copy and skip what has gone.
  std::vector<CDocOb*> walk;
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) walk.push_back(it->get());
  for (CDocOb* child : walk)
    if (Find(child) != children_.end()) child->UpgradeFromVersion(v);
}

void CContainer::ListWiresAtTheirEnds() {
  std::vector<CContainer*> pending{this};
  while (!pending.empty()) {
    CContainer* c = pending.back();
    pending.pop_back();
    for (auto it = c->children_.rbegin(); it != c->children_.rend(); ++it) {
      if (auto* wire = dynamic_cast<CLine2*>(it->get())) wire->ListAtEnds();
      else if (auto* inner = dynamic_cast<CContainer*>(it->get())) pending.push_back(inner);
    }
  }
}

void CContainer::SelectAllChildren(bool select, CDocOb* except) {
  for (const auto& child : children_)
    if (child.get() != except) child->SetSelected(select, false);
}

void CContainer::ClearDspUnit() {
  CUG::ClearDspUnit();
  for (int at = GetFirstModulePosition(); at >= 0;) GetNextModule(at)->ClearDspUnit();
}

void CContainer::UpdateStatusTitle() {
  for (int at = GetFirstModulePosition(); at >= 0;) GetNextModule(at)->UpdateStatusTitle();
  CUG::UpdateStatusTitle();
}

void CContainer::BroadcastProgramChange(int program) {
  for (int at = GetFirstModulePosition(); at >= 0;) GetNextModule(at)->OnProgramChange(program);
}

std::unique_ptr<ParameterIterator> CContainer::NewParameterIterator() {
  return std::make_unique<DualIterator>(CUG::NewParameterIterator(),
                                        std::make_unique<it_parameter_container>(children_));
}

void CContainer::SetSkin(const std::string& skin) {
  skin_ = skin;
  NotifyAll(kNotifySkinChanged, 0);
}

int32_t CContainer::GetFxId() { return make_four_char_code("RVdt"); }

void CContainer::SetProgramName(const std::string& name) {
  program_names_[current_program_] = name;
  NotifyProgramsChanged();
}
