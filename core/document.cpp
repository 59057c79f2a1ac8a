/*
 * Owns a patch's tree of objects and moves it between memory and its stored forms. The entries
 * that read a whole patch lead to LoadArchive, which takes the version, the header and the root
 * container in turn and replaces the caller's tree only after the new one has passed its checks.
 * Snapshots hold the root's record alone and bypass the header. When a tree is exchanged, an
 * engine root that points to the old one must move before that tree is deleted. The plug-in
 * document adds finding the patch for a module file and opening views.
 */
#include "core/document.h"

#include <algorithm>

#include "core/application.h"
#include "core/container.h"
#include "core/doc_ob.h"
#include "core/document_writer.h"
#include "core/file_types.h"
#include "core/imbedded_file.h"
#include "core/module_database.h"
#include "core/plug.h"
#include "core/skin_info.h"
#include "core/skin_list.h"
#include "core/wire.h"
#include "engine/utilities.h"
#include "platform/classlib/archive.h"
#include "platform/os/embedded_patch.h"
#include "platform/os/message_service.h"

namespace {

constexpr size_t kObsoleteBlockBytes = 3 * 60;

bool names_a_library(std::string_view path) {
  // The length test keeps the subtraction from wrapping round on paths shorter than three
  // characters. "synth.DLL" matches, "synth.dll.bak" does not.
  return path.size() >= 3 && equal_ignoring_case(path.substr(path.size() - 3), "dll");
}

// The list of embedded files a header of a version above 82 starts with.
std::vector<std::unique_ptr<imbedded_file>> read_carried_files(CArchive& ar) {
  std::vector<std::unique_ptr<imbedded_file>> files;
  const uint32_t count = ar.ReadCount(2);
  for (uint32_t i = 0; i < count; ++i)
    if (auto file = ar.ReadOwned<imbedded_file>()) files.push_back(std::move(file));
  return files;
}

// The list is emptied even when there is no database, so the caller must not count on the files
// afterwards.
void adopt_embedded_files(std::vector<std::unique_ptr<imbedded_file>>& files) {
  if (module_database* registry = module_database::instance()) registry->adopt_embedded_files(files);
  files.clear();
}

}  // namespace

CRavelcordDocBase::~CRavelcordDocBase() { DeleteRoot(); }

void CRavelcordDocBase::DeleteRoot() {
  delete root_container_;
  root_container_ = nullptr;
}

void CRavelcordDocBase::DeleteContents() {
  // Audio stops and the engine lets go of the tree before the tree is freed, since the engine
  // holds links to its objects. The engine root is cleared only when it is this document's.
  if (app_) {
    app_->StopAudio();
    // An engine built but never opened holds links to the tree too.
    if (!app_->IsEngineRunning()) app_->DestroyEngine();
    if (app_->GetEngineRoot() == static_cast<EngineRoot*>(root_container_)) app_->SetEngineRoot(nullptr);
  }
  DeleteRoot();
  SetModifiedFlag(false);
}

bool CRavelcordDocBase::OnNewDocument() {
  DeleteRoot();
  const module_type_lookup* lookup = get_module_type_lookup();
  std::unique_ptr<CDocOb> made = lookup ? lookup->create_doc_object_by_name("Container") : nullptr;
  // Ownership leaves made only after the cast has succeeded; an object of another class is freed
  // by made, and the document stays without a root.
  auto* root = dynamic_cast<CContainer*>(made.get());
  if (!root) return false;
  made.release();
  root->SetTitle("Main");
  root->SetDocument(this);
  root_container_ = root;
  return true;
}

// Adds two port modules to the root and wires the main container's plugs to them. Sample plugs go
// to the last plug of the port for their direction, MIDI plugs to one found by name; other
// datatypes stay unconnected.
void CRavelcordDocBase::ConnectHostPorts() {
  CContainer* root = GetRootContainer();
  CContainer* main = FindMainContainer();
  const module_type_lookup* lookup = get_module_type_lookup();
  if (!root || !main || !lookup) return;
  auto add_port = [&](const char* type_name) -> CUG* {
    std::unique_ptr<CDocOb> made = lookup->create_doc_object_by_name(type_name);
    if (!dynamic_cast<CUG*>(made.get())) return nullptr;
    made->MarkHostPort();
    return static_cast<CUG*>(root->AddChild(std::move(made)));
  };
  CUG* output = add_port("VST Output");
  CUG* input = add_port("VST Input");
  auto last_plug = [](CUG* port) {
    return port && !port->GetPlugs().empty() ? port->GetPlugs().back().get() : nullptr;
  };
  auto named_plug = [](CUG* port, const char* name) { return port ? port->FindPlug(name) : nullptr; };

  // Connecting to a spare makes the port grow a new one, so the list is walked by index.
  for (size_t i = 0; i < main->GetPlugs().size(); ++i) {
    CPlug2* plug = main->GetPlugs()[i].get();
    if (plug->IsUnusedSpare()) continue;
    const bool in = plug->GetDirection() == DR_IN;
    CPlug2* port_plug = nullptr;
    if (plug->GetDatatype() == DT_FSAMPLE) port_plug = in ? last_plug(input) : last_plug(output);
    else if (plug->GetDatatype() == DT_MIDI)
      port_plug = in ? named_plug(input, "MIDI Out") : named_plug(output, "MIDI In");
    if (port_plug) plug->Connect(port_plug);
  }
}

CContainer* CRavelcordDocBase::FindMainContainer() const {
  if (!root_container_) return nullptr;
  for (const auto& child : root_container_->GetChildren())
    if (auto* container = dynamic_cast<CContainer*>(child.get())) return container;
  return nullptr;
}

int32_t CRavelcordDocBase::GetVstUniqueId() const { return make_four_char_code(plugin_id_text); }

// Answers true and takes over root, deleting the tree it held, only after a complete and
// consistent read; on refusal or damage root keeps its old tree. With embedded set, the title,
// header flag, edit flag and library name of the document also stay as they were.
bool CRavelcordDocBase::LoadArchive(CArchive& ar, CContainer*& root, bool embedded, bool* held_libraries) {
  // Links between objects read here may dangle while a failed read is unwound.
  CDocOb::ReadScope scope(CDocOb::kCurrentFileVersion);
  legacy_wire_list().clear();

  if (names_a_library(ar.GetFile().GetFilePath())) {
    auto bytes = os::find_embedded_patch(ar.GetFile().GetFilePath());
    if (!bytes) return false;
    CMemFile file(*bytes);
    CArchive inner(file, CArchive::load);
    return LoadArchive(inner, root, true, held_libraries);
  }

  std::unique_ptr<CContainer> read_root;
  // A refusal on the first word alone: a later version, or bytes that are no patch at all.
  classlib::patch_verdict verdict = classlib::patch_verdict::not_a_patch;
  int32_t version_read = 0;
  bool consistent = true;
  const bool read = classlib::try_archive([&] {
    const int32_t v = ar.ReadInt32();
    version_read = v;
    verdict = classlib::judge_patch_version(v);
    // Leaves the lambda without an error, so read becomes true; that is why the verdict is tested
    // before read further down.
    if (verdict != classlib::patch_verdict::readable) return;
    file_version = v;
    // CDocOb::Serialize branches on this version, so it must be set before any object is read; the
    // scope above restores the previous one.
    CDocOb::SetFileVersion(v);

    if (v > 82) {
      std::vector<std::unique_ptr<imbedded_file>> files = read_carried_files(ar);
      const bool carries_library =
          std::any_of(files.begin(), files.end(), [](const auto& file) { return file->IsLibrary(); });
      // A caller that passes held_libraries gets the flag raised instead of having the files
      // registered, and the list is freed at the end of this block. Without that pointer, or with
      // no library among them, the files go to the database.
      if (held_libraries && carries_library) *held_libraries = true;
      else adopt_embedded_files(files);
    }
    if (v > 15 && v < 49) ar.ReadString();
    if (v > 20 && v < 48) ar.ReadBytes(kObsoleteBlockBytes);

    std::string read_title = ar.ReadString();
    // Fields come in stored order, each under its own version test. A version 12 file holds the
    // title, the header flag, the root container and one string after it; edit_enabled, absent
    // there, is taken as true.
    const bool read_header_flag = v > 8 ? ar.ReadInt32() != 0 : false;
    const bool read_edit_enabled = v > 19 ? ar.ReadInt32() != 0 : true;
    if (v > 44) ar.ReadInt32();  // temporary copies of hosted libraries: an editor setting
    std::string read_library;
    if (v > 55) {
      const uint64_t id_left = ar.GetBytesLeft();
      plugin_id_text = ar.ReadString();
      CDocOb::NamingPlaces::NotePluginId(ar, id_left);
      if (v > 61) read_library = ar.ReadString();
      if (v > 57) {
        info_flag = ar.ReadInt32() != 0;
        info_text = ar.ReadString();
      }
      if (v > 63) can_mono = ar.ReadInt32() != 0;
      if (v > 56) {
        panel_width = ar.ReadInt32();
        panel_height = ar.ReadInt32();
      }
      if (v > 68) {
        option_word = ar.ReadUInt32();
        program_count = ar.ReadInt32();
      }
      if (v > 70) vendor_text = ar.ReadString();
      if (v > 85) further_text = ar.ReadString();
      if (v > 68) {
        reserved_text = ar.ReadString();
        product_text = ar.ReadString();
      }
      skins_included = ar.ReadInt32();
      // Cleared even when no skins follow, so that names from an earlier patch do not linger for
      // WritePatch.
      carried_skins.clear();
      if (skins_included != 0) SkinList::Serialize(ar, &carried_skins);
    }
    if (!embedded) {
      title = std::move(read_title);
      header_flag = read_header_flag;
      edit_enabled = read_edit_enabled;
      library_file_name = std::move(read_library);
    }

    read_root = ar.ReadOwned<CContainer>();
    if (v > 10 && v < 16) ar.ReadString();
    // A patch without a root, or with objects that no record owns, is as damaged as a short one.
    if (!read_root || ar.GetUnclaimedCount() != 0)
      throw classlib::archive_error(classlib::archive_error::reason::bad_tag);
    read_root->SetDocument(this);
    // The upgrade comes after the document is set and before OnLoaded, so that OnLoaded meets the
    // tree in its upgraded form.
    if (v < CDocOb::kCurrentFileVersion) read_root->UpgradeFromVersion(v);
    read_root->OnLoaded();
    // Records that each read well may still not fit together; the engine is built on them.
    consistent = read_root->HasConsistentLinks();
  });

  legacy_wire_list().clear();
  file_version = CDocOb::kCurrentFileVersion;
  if (verdict != classlib::patch_verdict::readable) {
    os::show_message(classlib::patch_refusal_text(verdict, version_read), os::message_icon::information);
    return false;
  }
  if (!read || !consistent) {
    // Freed while the read scope still stands, so that the destructors do not notify over links
    // that may dangle.
    read_root.reset();
    os::show_message("The patch could not be read: its data is damaged or incomplete.",
                     os::message_icon::exclamation);
    return false;
  }
  delete root;
  root = read_root.release();
  SetModifiedFlag(false);
  return true;
}

// Writes the root's record from the start of the file with no version or header in front, so it
// must be read back by LoadSnapshot, which assumes the current version. Answers false without a
// root or when writing fails.
bool CRavelcordDocBase::StoreSnapshot(CFile& file) {
  if (!root_container_) return false;
  CDocOb::SetFileVersion(CDocOb::kCurrentFileVersion);
  return classlib::try_archive([&] {
    file.Seek(0, CFile::SeekFrom::begin);
    CArchive ar(file, CArchive::store);
    ar.SetTextForm(CArchive::TextForm::narrow);
    ar.WriteObject(root_container_);
  });
}

bool CRavelcordDocBase::LoadSnapshot(CFile& file) {
  if (!root_container_) return false;
  CContainer* previous = root_container_;
  {
    // The scope outlives the archive: objects it still holds are deleted with it. The old tree
    // goes after it, so that its objects tell their watchers.
    CDocOb::ReadScope scope(CDocOb::kCurrentFileVersion);
    std::unique_ptr<CContainer> read_root;
    const bool read = classlib::try_archive([&] {
      file.Seek(0, CFile::SeekFrom::begin);
      CArchive ar(file, CArchive::load);
      read_root = ar.ReadOwned<CContainer>();
      if (!read_root || ar.GetUnclaimedCount() != 0)
        throw classlib::archive_error(classlib::archive_error::reason::bad_tag);
      read_root->RestoreStoredOrder();
      read_root->SetDocument(this);
      read_root->OnLoaded();
    });
    // Returns before root_container_ is touched, so a failed read leaves the present tree in use.
    if (!read || !read_root) return false;
    root_container_ = read_root.release();
  }
  root_container_->ReopenViews();
  // An engine left stopped by the edit is started later on the root it remembers.
  if (app_ && app_->GetEngineRoot() == static_cast<EngineRoot*>(previous)) app_->SetEngineRoot(root_container_);
  delete previous;
  SetModifiedFlag(true);
  return true;
}

patch_header CRavelcordDocBase::GetPatchHeader() const {
  patch_header h;
  h.title = title;
  h.header_flag = header_flag;
  h.edit_enabled = edit_enabled;
  h.plugin_id = plugin_id_text;
  h.library_file_name = library_file_name;
  h.info_flag = info_flag;
  h.info_text = info_text;
  h.can_mono = can_mono;
  h.panel_width = panel_width;
  h.panel_height = panel_height;
  h.option_word = option_word;
  h.program_count = program_count;
  h.vendor = vendor_text;
  h.further_text = further_text;
  h.reserved_text = reserved_text;
  h.product = product_text;
  return h;
}

std::vector<uint8_t> CRavelcordDocBase::WritePatch(const std::vector<const imbedded_file*>& embedded,
                                                   bool with_skins) const {
  if (!root_container_) throw classlib::archive_error(classlib::archive_error::reason::bad_tag);
  CDocOb::SetFileVersion(CDocOb::kCurrentFileVersion);
  const CDocOb::HostPortsLeftOutScope patch_alone;
  patch_header h = GetPatchHeader();
  if (with_skins && skins_included != 0) {
    h.skins_included = skins_included;
    // Carried skins that are not installed are dropped, and the count written is that of the skins
    // found: three names with two installed store 2 and then two records.
    std::vector<SkinInfo*> skins;
    for (const std::string& name : carried_skins)
      if (SkinInfo* skin = SkinList::FindInstalled(name)) skins.push_back(skin);
    // The vector is captured by copy because the original goes out of scope before
    // write_patch_bytes is given the function.
    h.skin_list = [skins](CArchive& ar) {
      ar.WriteInt32(static_cast<int32_t>(skins.size()));
      for (SkinInfo* skin : skins) skin->Serialize(ar);
    };
  }
  return write_patch_bytes(h, *root_container_, embedded);
}

std::unique_ptr<CContainer> CRavelcordDocBase::ReadPatchTree(std::span<const uint8_t> bytes) const {
  // Another document reads it, so that the header fields it holds leave this one's as they are.
  CRavelcordDocBase reader(app_);
  CContainer* root = nullptr;
  {
    CDocOb::ReadScope scope(CDocOb::kCurrentFileVersion);
    CMemFile file(bytes);
    CArchive ar(file, CArchive::load);
    if (!reader.LoadArchive(ar, root, true)) return nullptr;
  }
  std::unique_ptr<CContainer> tree(root);
  // The tree still points to reader, which is destroyed on return. The tree itself survives,
  // because it was read into the local root and not into reader's own.
  tree->SetDocument(nullptr);
  return tree;
}

// Takes ownership of root, which must not be null. Unlike LoadSnapshot, it leaves the views and
// the modified flag to the caller.
void CRavelcordDocBase::ReplaceRoot(std::unique_ptr<CContainer> root) {
  CContainer* previous = root_container_;
  root_container_ = root.release();
  root_container_->SetDocument(this);
  // An engine left stopped is started later on the root it remembers.
  if (app_ && app_->GetEngineRoot() == static_cast<EngineRoot*>(previous)) app_->SetEngineRoot(root_container_);
  delete previous;
}

bool CRavelcordDocBase::LoadPatchBytes(std::span<const uint8_t> bytes, bool* held_libraries) {
  CMemFile file(bytes);
  if (!held_libraries) return LoadPatchFile(file);
  ReadFile(file, root_container_, held_libraries);
  return root_container_ != nullptr;
}

// Reads as embedded, so the title, header flag, edit flag and library name already in the document
// are kept.
bool CRavelcordDocBase::ReadFile(CFile& file, CContainer*& root, bool* held_libraries) {
  // The scope outlives the archive: objects it still holds after a failed read are deleted with
  // it, in any order.
  CDocOb::ReadScope scope(CDocOb::kCurrentFileVersion);
  CArchive ar(file, CArchive::load);
  return LoadArchive(ar, root, true, held_libraries);
}

bool CRavelcordDocBase::LoadPatchFile(CFile& file) {
  ReadFile(file, root_container_, nullptr);
  return root_container_ != nullptr;
}

// May read the file twice. The first pass is a trial: messages are held, and a library in the
// patch is noted and not registered. Only when a library was held back and accepts approved the
// tree does a second pass read it again with registration.
std::unique_ptr<CContainer> CRavelcordDocBase::ReadForInsert(CFile& file,
                                                             const std::function<bool(CContainer&)>& accepts) {
  bool held_libraries = false;
  std::unique_ptr<CContainer> root;
  std::vector<os::held_message> told;
  {
    os::message_hold_scope trial;
    CContainer* read = nullptr;
    ReadFile(file, read, &held_libraries);
    root.reset(read);
    if (root && !accepts(*root)) root.reset();
    told = trial.end();
  }
  if (!held_libraries || !root) {
    // Without the libraries held back the trial was the read itself. With them, its texts about
    // their modules standing in do not hold; its refusal, told last, does.
    if (held_libraries && !told.empty()) told.erase(told.begin(), told.end() - 1);
    for (const os::held_message& message : told) os::show_message(message.text, message.icon);
    return root;
  }
  // The trial tree was read without its libraries, so it is dropped and a fresh one is read from
  // the start of the file.
  root.reset();
  if (!file.Seek(0, CFile::SeekFrom::begin)) {
    os::show_message("The patch could not be read: its file cannot be read again.", os::message_icon::exclamation);
    return nullptr;
  }
  CContainer* read = nullptr;
  if (!ReadFile(file, read, nullptr)) return nullptr;
  root.reset(read);
  if (!accepts(*root)) root.reset();
  return root;
}

// Reads only as far as the file list and builds no tree. Versions up to 82, unreadable versions
// and damaged data all give an empty list.
std::vector<std::unique_ptr<imbedded_file>> CRavelcordDocBase::ReadCarriedFiles(CFile& file) {
  std::vector<std::unique_ptr<imbedded_file>> files;
  CDocOb::ReadScope scope(CDocOb::kCurrentFileVersion);
  const bool read = classlib::try_archive([&] {
    CArchive ar(file, CArchive::load);
    const int32_t v = ar.ReadInt32();
    if (classlib::judge_patch_version(v) == classlib::patch_verdict::readable && v > 82)
      files = read_carried_files(ar);
  });
  if (!read) files.clear();
  return files;
}

// Frees the tree while this class is still whole; during the base destructor, virtual calls from
// dying objects would no longer reach its overrides. The base's own DeleteRoot then deletes null.
CRavelcordDocVST::~CRavelcordDocVST() { ReleaseRoot(); }

void CRavelcordDocVST::ReleaseRoot() { DeleteRoot(); }

void CRavelcordDocVST::OpenView(CDocOb* object, int view_type, const std::string& view_title) {
  // A container's own panel is the editor's, not a view of a frame.
  const bool framed = object && !(view_type == kViewPanel && dynamic_cast<CContainer*>(object));
  if (framed && view_opener_ && view_opener_(*object, view_type, view_title)) return;
  const char* kind = view_type == kViewProperties  ? "The properties of "
                     : view_type == kViewStructure ? "The structure of "
                                                   : "The panel of ";
  if (CRavelcordAppBase* app = GetApp())
    app->QueueMessage(kind + view_title + " cannot be opened in the plug-in.");
}

bool CRavelcordDocVST::LoadEmbeddedPatch(const std::string& module_file_name) {
  // With the old tree gone first, a non-null root_container_ afterwards can only mean that this
  // load succeeded.
  ReleaseRoot();
  // An embedded patch takes precedence: when one is found but cannot be read, the data file is not
  // tried.
  if (auto embedded = os::find_embedded_patch(module_file_name)) {
    LoadPatchBytes(*embedded);
    return root_container_ != nullptr;
  }
  const std::string data_file = os::data_file_name_for(module_file_name);
  // Read as it goes rather than copied whole first: a patch may carry megabytes of samples, and
  // each fresh page of a copy costs.
  CDiskFile file;
  if (!file.Open(data_file, CDiskFile::OpenMode::read)) {
    const std::string shown = strip_extension(strip_folder(data_file));
    os::show_message(shown + ": Can't find plugin data file. (" + data_file + ")", os::message_icon::exclamation);
    return false;
  }
  return LoadPatchFile(file);
}

void vi_OnFileUpdate::Visit(CDocOb& object) { object.ReloadIfFileChanged(); }

// Sends a visitor through the tree, so that each visited object judges for itself whether its file
// changed.
void CRavelcordDocBase::OnFileUpdate() {
  if (!root_container_) return;
  vi_OnFileUpdate reloads;
  root_container_->Accept(reloads);
}
