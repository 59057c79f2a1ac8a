// The editing operations of a container: insert, prefab, copy, cut, paste, delete, select all
// and containerize, and the process's internal clipboard they share. GUI thread.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "core/application.h"
#include "core/command_mgr.h"
#include "core/container.h"
#include "core/document.h"
#include "core/file_types.h"
#include "core/module_database.h"
#include "core/plug.h"
#include "core/wire.h"
#include "engine/utilities.h"
#include "platform/classlib/archive.h"
#include "platform/classlib/file.h"
#include "platform/os/message_service.h"

namespace {
std::atomic<hosted_plugin_setup> installed_plugin_setup{nullptr};
}  // namespace

void install_hosted_plugin_setup(hosted_plugin_setup setup) { installed_plugin_setup.store(setup); }

namespace {

constexpr char kIoModuleAtRootMessage[] = "IO Modules can only be put inside a Container";
constexpr char kIoModuleCopyMessage[] = "Can't Copy (or Cut) an 'IO Module'. Please un-select it and try again";

// The objects last copied, as an archive of a count and that many records. Every container of
// every instance in the process shares it; GUI threads of two instances may copy at once.
struct internal_clipboard {
  std::mutex lock;
  std::vector<uint8_t> bytes;
};

internal_clipboard& clipboard() {
  static internal_clipboard shared;
  return shared;
}

// The container whose selection this thread is writing to the clipboard.
thread_local const CContainer* clipboard_source = nullptr;

struct clipboard_source_scope {
  explicit clipboard_source_scope(const CContainer* source) { clipboard_source = source; }
  ~clipboard_source_scope() { clipboard_source = nullptr; }
  clipboard_source_scope(const clipboard_source_scope&) = delete;
  clipboard_source_scope& operator=(const clipboard_source_scope&) = delete;
};

bool is_io_module(const CDocOb& object) { return (object.GetTypeFlags() & kTypeIoModule) != 0; }

// The copy's refusal, told: an IO module among the selected children.
bool refuses_copy(const CContainer& container) {
  for (const std::unique_ptr<CDocOb>& child : container.GetChildren())
    if (child->IsSelected() && is_io_module(*child)) {
      os::show_message(kIoModuleCopyMessage, os::message_icon::exclamation);
      return true;
    }
  return false;
}

// Opens the patch file to insert, or says why it cannot: the dialog hands on any name typed.
bool open_file_to_insert(CDiskFile& file, const std::string& path) {
  if (path.empty()) {
    os::show_message("Can't insert a patch file: no file name was given.", os::message_icon::exclamation);
    return false;
  }
  const std::string native = native_path(path);
  if (!native.empty() && file.Open(native, CDiskFile::OpenMode::read)) return true;
  std::error_code error;
  const std::filesystem::file_type type =
      native.empty() ? std::filesystem::file_type::not_found : std::filesystem::status(native, error).type();
  const char* reason = "it is no regular file (a pipe or a device)";
  if (type == std::filesystem::file_type::not_found) reason = "there is no such file";
  else if (type == std::filesystem::file_type::directory) reason = "it is a folder";
  else if (type == std::filesystem::file_type::regular) reason = "it cannot be read";
  os::show_message("Can't insert " + (native.empty() ? path : native) + ": " + reason + ".",
                   os::message_icon::exclamation);
  return false;
}

// A position worked out in 64 bits, held to the range a position has: what a damaged file or
// view extent holds may lie anywhere in it, and a sum past its ends must not wrap round.
int32_t held_position(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

doc_rect offset_rect(doc_rect r, int32_t dx, int32_t dy) {
  return {held_position(int64_t{r.left} + dx), held_position(int64_t{r.top} + dy),
          held_position(int64_t{r.right} + dx), held_position(int64_t{r.bottom} + dy)};
}

// The module's unused spares but the last one found go, as after the editor joins a wire.
void keep_one_unused_spare(CUG& module) {
  bool kept = false;
  for (size_t i = module.GetPlugs().size(); i-- > 0;) {
    if (i >= module.GetPlugs().size()) continue;
    CPlug2* plug = module.GetPlugs()[i].get();
    if (!plug->IsUnusedSpare()) continue;
    if (!kept) kept = true;
    else module.DropSparePlug(plug);
  }
}

}  // namespace

bool CContainer::IsSelected() { return this != clipboard_source && CUG::IsSelected(); }

doc_point CContainer::GetDefaultInsertPoint(int view_type) {
  const doc_rect r = GetViewExtent(view_type);
  const doc_point s = GetScrollOrigin(view_type);
  const int r1 = std::rand();
  const int r2 = std::rand();
  return {held_position((int64_t{r.left} + r.right) / 2 - r.left + s.x + (r1 & 15) - 7),
          held_position((int64_t{r.top} + r.bottom) / 2 - r.top + s.y + (r2 & 15) - 7)};
}

CDocOb* CContainer::InsertModule(int view_type, int insert_index, int x, int y) {
  const module_database* registry = module_database::instance();
  if (!registry || insert_index < 0) return nullptr;
  const int32_t types = registry->type_count();
  std::unique_ptr<CDocOb> made;
  if (insert_index < types) {
    const Module_Info* type = registry->at_index(insert_index);
    if (!type) return nullptr;
    if (!ParentContainer() && (type->GetFlags() & kTypeIoModule)) {
      os::show_message(kIoModuleAtRootMessage);
      return nullptr;
    }
    made = registry->create_doc_object(insert_index);
  } else if (insert_index > types) {
    const std::vector<std::string> paths = registry->path_list();
    const size_t at = static_cast<size_t>(insert_index - types - 1);
    if (at >= paths.size()) return nullptr;
    std::string name = paths[at];
    if (!name.empty() && name.front() == '\\') name.erase(0, 1);
    if (get_extension(name) == "rv1") {
      const CRavelcordDocBase* document = GetDocument();
      const std::string folder = document && document->GetApp() ? document->GetApp()->GetProgramFolder() : "";
      InsertFile(view_type, folder + "prefabs\\" + name, x, y);
      return nullptr;
    }
    const hosted_plugin_setup setup = installed_plugin_setup.load();
    made = setup ? registry->create_doc_object_by_name("VST Plugin") : nullptr;
    if (!made) return nullptr;
    if (auto* hosted = dynamic_cast<CUG*>(made.get())) setup(*hosted, name);
  }
  // Any object of a type: a module, or a panel decoration such as a group box or a sub-panel.
  if (!made) return nullptr;
  CDocOb* object = made.get();
  edit_engine_pause pause(GetDocument() ? GetDocument()->GetApp() : nullptr);
  AddChild(std::move(made));
  if (x < 0) {
    const doc_point at = GetDefaultInsertPoint(view_type);
    x = at.x;
    y = at.y;
  }
  object->MoveTo(x, y, view_type);
  const int other_view = view_type == kViewPanel ? kViewStructure : kViewPanel;
  const doc_point other = GetDefaultInsertPoint(other_view);
  object->MoveTo(other.x, other.y, other_view);
  SelectAllChildren(false, object);
  object->SetSelected(true, false);
  object->NotifyAll(kNotifyBroughtToFront, 0);
  if (CRavelcordDocBase* document = GetDocument()) document->SetModifiedFlag(true);
  return object;
}

void CContainer::InsertFile(int view_type, const std::string& path, int x, int y) {
  CDiskFile file;
  if (open_file_to_insert(file, path)) InsertFile(view_type, file, x, y);
}

void CContainer::InsertFile(int view_type, CFile& file, int x, int y) {
  CRavelcordDocBase* document = GetDocument();
  // A reader of its own, so that the file's header leaves this document's settings alone. The
  // tree it reads links to it: the tree goes first.
  CRavelcordDocBase reader(nullptr);
  std::unique_ptr<CContainer> temporary = reader.ReadForInsert(file, [](CContainer& root) {
    root.SelectAllChildren(true, nullptr);
    return !refuses_copy(root);
  });
  if (!temporary || !temporary->CopySelection()) return;
  Paste(x, y, view_type);
  if (document) document->SetModifiedFlag(true);
}

bool CContainer::CopySelection() {
  clipboard_source_scope source(this);
  if (refuses_copy(*this)) return false;
  std::vector<const CDocOb*> collected;
  for (const std::unique_ptr<CDocOb>& child : children_)
    if (child->IsSelected()) collected.push_back(child.get());
  CMemFile file;
  const bool written = classlib::try_archive([&] {
    CArchive ar(file, CArchive::store);
    ar.SetTextForm(CArchive::TextForm::narrow);
    ar.WriteInt32(static_cast<int32_t>(collected.size()));
    // Plugs write only the wires that count as selected: none to a module left behind.
    CPlug2::SelectionCopyScope selected_wires_only;
    for (const CDocOb* object : collected) ar.WriteObject(object);
  });
  if (!written) return false;
  std::lock_guard guard(clipboard().lock);
  clipboard().bytes = file.TakeData();
  return true;
}

void CContainer::Paste(int x, int y, int view_type) {
  doc_point structure_at = GetDefaultInsertPoint(kViewStructure);
  doc_point panel_at = GetDefaultInsertPoint(kViewPanel);
  SelectAllChildren(false, nullptr);
  if (x != -1 || y != -1) (view_type == kViewStructure ? structure_at : panel_at) = doc_point{x, y};
  std::vector<uint8_t> bytes;
  {
    std::lock_guard guard(clipboard().lock);
    bytes = clipboard().bytes;
  }
  if (bytes.empty()) return;

  std::vector<std::unique_ptr<CDocOb>> objects;
  {
    // The scope outlives the archive: objects it still holds are deleted with it.
    CDocOb::ReadScope scope(CDocOb::kCurrentFileVersion);
    std::vector<std::unique_ptr<CDocOb>> read;
    const bool ok = classlib::try_archive([&] {
      CMemFile file(bytes);
      CArchive ar(file, CArchive::load);
      const int32_t count = ar.ReadInt32();
      if (count < 0 || static_cast<uint64_t>(count) * 2 > ar.GetBytesLeft())
        throw classlib::archive_error(classlib::archive_error::reason::bad_length);
      for (int32_t i = 0; i < count; ++i)
        if (auto object = ar.ReadOwned<CDocOb>()) read.push_back(std::move(object));
      if (ar.GetUnclaimedCount() != 0) throw classlib::archive_error(classlib::archive_error::reason::bad_tag);
    });
    if (!ok) {
      // Links among what was read may dangle: it goes while the scope says so.
      read.clear();
      return;
    }
    objects = std::move(read);
  }

  // Wires have no corners of their own: the average is the placed objects'.
  int64_t sums[4] = {};
  int64_t placed = 0;
  for (const auto& object : objects) {
    if (dynamic_cast<CLine2*>(object.get())) continue;
    const doc_rect s = object->GetRect(kViewStructure);
    const doc_rect p = object->GetRect(kViewPanel);
    sums[0] += s.left;
    sums[1] += s.top;
    sums[2] += p.left;
    sums[3] += p.top;
    ++placed;
  }
  const int64_t n = placed > 0 ? placed : 1;
  const int32_t sdx = held_position(structure_at.x - sums[0] / n);
  const int32_t sdy = held_position(structure_at.y - sums[1] / n);
  const int32_t pdx = held_position(panel_at.x - sums[2] / n);
  const int32_t pdy = held_position(panel_at.y - sums[3] / n);

  edit_engine_pause pause(GetDocument() ? GetDocument()->GetApp() : nullptr);
  std::vector<CDocOb*> pasted;
  for (std::unique_ptr<CDocOb>& object : objects) {
    CDocOb* added = object.get();
    if (!dynamic_cast<CLine2*>(added)) {
      added->SetRect(kViewStructure, offset_rect(added->GetRect(kViewStructure), sdx, sdy));
      added->SetRect(kViewPanel, offset_rect(added->GetRect(kViewPanel), pdx, pdy));
    }
    AddChild(std::move(object));
    added->SetSelected(true, false);
    added->NotifyAll(kNotifyBroughtToFront, 0);
    if (auto* module = dynamic_cast<CUG*>(added)) keep_one_unused_spare(*module);
    pasted.push_back(added);
  }
  for (CDocOb* object : pasted) object->OnLoaded();
  if (CRavelcordDocBase* document = GetDocument()) document->SetModifiedFlag(true);
}

void CContainer::DeleteSelection() {
  if (!IsEditEnabled()) return;
  edit_engine_pause pause(GetDocument() ? GetDocument()->GetApp() : nullptr);
  // A deletion may take others with it (a module its wires): the walk starts again each time.
  for (bool deleted = true; deleted;) {
    deleted = false;
    for (const std::unique_ptr<CDocOb>& child : children_) {
      if (!child->GetSelectedFlag()) continue;
      child->Delete();
      deleted = true;
      break;
    }
  }
}

CContainer* CContainer::ContainerizeSelection() {
  CRavelcordDocBase* document = GetDocument();
  std::unique_ptr<CDocOb> made = CreateByTypeName("Container");
  auto* inner = dynamic_cast<CContainer*>(made.get());
  if (!inner) return nullptr;
  edit_engine_pause pause(document ? document->GetApp() : nullptr);
  AddChild(std::move(made));
  inner->SetSelected(false, false);

  doc_rect box;
  bool any = false;
  std::vector<CUG*> moving;
  for (const std::unique_ptr<CDocOb>& child : children_) {
    auto* module = dynamic_cast<CUG*>(child.get());
    // This container's IO module stays: its plugs are partners of this container's own.
    if (module && module != inner && module->GetSelectedFlag() && !is_io_module(*module)) moving.push_back(module);
  }
  for (CUG* module : moving) {
    const doc_rect r = module->GetRect(kViewStructure);
    if (!any) box = r;
    box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
           std::max(box.bottom, r.bottom)};
    any = true;
    inner->AddChild(RemoveChild(module));
  }

  std::vector<CLine2*> wires;
  for (const std::unique_ptr<CDocOb>& child : children_)
    if (auto* wire = dynamic_cast<CLine2*>(child.get())) wires.push_back(wire);
  for (CLine2* wire : wires) {
    CPlug2* from = wire->GetFromPlug();
    CPlug2* to = wire->GetToPlug();
    CUG* from_module = from ? from->GetOwner() : nullptr;
    CUG* to_module = to ? to->GetOwner() : nullptr;
    if (!from_module || !to_module) continue;
    const bool from_inside = from_module->GetContainer() == inner;
    const bool to_inside = to_module->GetContainer() == inner;
    if (!from_inside && !to_inside) continue;
    if (from_inside && to_inside) {
      inner->AddChild(RemoveChild(wire));
      continue;
    }
    CPlug2* inside = from_inside ? from : to;
    CPlug2* outside = from_inside ? to : from;
    CUG* io = inner->GetIOModule();
    CPlug2* boundary = nullptr;
    if (io)
      for (const auto& plug : io->GetPlugs())
        if (plug->GetDirection() == DR_CONTAINER_IO) {
          boundary = plug.get();
          break;
        }
    if (!boundary) continue;
    inner->AddLine(inside, boundary);
    if (CPlug2* partner = boundary->GetPartnerPlug()) AddLine(outside, partner);
    RemoveChild(wire).reset();
  }

  const doc_rect r = inner->GetRect(kViewStructure);
  const int32_t dx = (box.left + box.right) / 2 - (r.left + r.right) / 2;
  const int32_t dy = (box.top + box.bottom) / 2 - (r.top + r.bottom) / 2;
  inner->SetRect(kViewStructure, offset_rect(r, dx, dy));
  for (const std::unique_ptr<CDocOb>& child : inner->GetChildren()) {
    if (is_io_module(*child) || dynamic_cast<CLine2*>(child.get())) continue;
    child->SetRect(kViewStructure, offset_rect(child->GetRect(kViewStructure), 20 - box.left, 80 - box.top));
  }
  if (document) document->SetModifiedFlag(true);
  return inner;
}

void CContainer::RestoreStoredOrder() {
  std::vector<CContainer*> pending{this};
  while (!pending.empty()) {
    CContainer* c = pending.back();
    pending.pop_back();
    // Wires stay at the tail in their stored order; everything before them turns round.
    auto wires = std::find_if(c->children_.begin(), c->children_.end(),
                              [](const auto& child) { return dynamic_cast<CLine2*>(child.get()) != nullptr; });
    std::reverse(c->children_.begin(), wires);
    for (const auto& child : c->children_)
      if (auto* inner = dynamic_cast<CContainer*>(child.get())) pending.push_back(inner);
  }
}

bool CContainer::IsEditCommand(int command_id) {
  switch (command_id) {
    case kCommandCut:
    case kCommandCopy:
    case kCommandPaste:
    case kCommandPasteAtDefault:
    case kCommandDelete:
    case kCommandContainerize:
    case kCommandSelectAll:
    case kCommandLockLayout: return true;
    default: return false;
  }
}

void CContainer::OnChildEditCommand(CDocOb* child, int view_type, int command_id) {
  if (command_id == kCommandLockLayout) {
    CRavelcordDocBase* document = GetDocument();
    if (!document) return;
    document->edit_enabled = !document->edit_enabled;
    // The edit frames and grips of every view come or go: each is drawn again whole.
    const auto redraw = [](auto& self, CContainer& container) -> void {
      container.NotifyAll(kNotifyInvalidateView, 0);
      for (const std::unique_ptr<CDocOb>& each : container.GetChildren())
        if (auto* inner = dynamic_cast<CContainer*>(each.get())) self(self, *inner);
    };
    if (CContainer* root = document->GetRootContainer()) redraw(redraw, *root);
    return;
  }
  if (!IsEditEnabled()) return;
  const bool acts_on_selection =
      command_id == kCommandCut || command_id == kCommandCopy || command_id == kCommandDelete;
  if (child && acts_on_selection && !child->GetSelectedFlag()) child->SetSelected(true, true);
  switch (command_id) {
    case kCommandCut:
      if (CopySelection()) DeleteSelection();
      return;
    case kCommandCopy: CopySelection(); return;
    case kCommandPaste:
    case kCommandPasteAtDefault: Paste(-1, -1, view_type); return;
    case kCommandDelete: DeleteSelection(); return;
    case kCommandContainerize: ContainerizeSelection(); return;
    case kCommandSelectAll: SelectAllChildren(true, nullptr); return;
    default: return;
  }
}
