/*
 * Keeps one process-wide table of module types behind a lock and a use count, and resolves the
 * files that patches name. The first acquire builds the table from the installed rows and connects
 * it to the type lookup and the engine's module maker; the last release disconnects both before
 * deleting it. Afterwards the table only grows, by plug-in types appended under a lock and then
 * published through an atomic count, so look-ups read it without locking. Embedded files and the
 * path list have a lock of their own.
 */
#include "core/module_database.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "core/doc_ob.h"
#include "engine/ug_base.h"
#include "engine/utilities.h"
#include "platform/classlib/object.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/message_service.h"

namespace {
// Several plug-in instances may open and close on different host threads at once.
std::mutex registry_lock;
module_database* registry = nullptr;
int use_count = 0;
}  // namespace

namespace {
// The engine's named module maker; engine start, while the registry is held.
std::unique_ptr<ug_base> make_dsp_by_name(const std::string& type_name) {
  // instance() takes registry_lock, which is not recursive, so this maker must not run on a thread
  // inside acquire or release.
  const module_database* types = module_database::instance();
  const Module_Info* type = types ? types->find_by_name(type_name) : nullptr;
  return type ? type->CreateDspObject() : nullptr;
}
}  // namespace

module_database* module_database::acquire(const std::string& library_path) {
  std::lock_guard guard(registry_lock);
  if (registry == nullptr) {
    auto built = std::unique_ptr<module_database>(new module_database(library_path));
    // The registry is assigned only after init returns. If init throws, the pointer stays null, no
    // use is counted, and a later acquire builds afresh. Once built, later calls ignore their
    // library_path.
    built->init();
    registry = built.release();
    set_module_type_lookup(registry);
    ug_base::set_named_module_maker(&make_dsp_by_name);
  }
  ++use_count;
  return registry;
}

void module_database::release() {
  std::lock_guard guard(registry_lock);
  if (use_count == 0) return;
  if (--use_count == 0) {
    // The lookup is cleared only while it still points at this registry, so one installed by
    // someone else stays in place. Both hooks go before the deletion, which would leave them
    // dangling.
    if (get_module_type_lookup() == registry) set_module_type_lookup(nullptr);
    ug_base::set_named_module_maker(nullptr);
    delete registry;
    registry = nullptr;
  }
}

module_database* module_database::instance() {
  std::lock_guard guard(registry_lock);
  return registry;
}

module_database::~module_database() = default;

namespace {
// Holds nothing but the end row, so loops that run to "***" stop at once when no table is
// installed.
constexpr module_type_row kNoModuleTypes[] = {{"***", "", 0, 0, nullptr, nullptr, 0, ""}};
std::atomic<const module_type_row*> installed_table{kNoModuleTypes};
}  // namespace

void install_builtin_module_table(const module_type_row* table) {
  if (!table) table = kNoModuleTypes;
  for (const module_type_row* row = table; std::strcmp(row->name, "***") != 0; ++row)
    if (row->document.stored_class) classlib::register_class(*row->document.stored_class);
  installed_table.store(table);
}

const module_type_row* builtin_module_table() { return installed_table.load(); }

namespace {
std::atomic<module_plugin_loader> installed_plugin_loader{nullptr};
}  // namespace

void install_module_plugin_loader(module_plugin_loader loader) { installed_plugin_loader.store(loader); }

void module_database::init() {
  types_.clear();
  published_count_.store(0, std::memory_order_release);
  const module_type_row* table = builtin_module_table();
  int32_t builtin_count = 0;
  while (std::strcmp(table[builtin_count].name, "***") != 0) ++builtin_count;
  // Reserving here is what lets other threads index the array while plug-in types are appended:
  // push_back within the capacity never moves the elements. With 100 built-in rows, room for at
  // least 356 types is set aside and ids run from 0 to 99.
  types_.reserve(static_cast<size_t>(builtin_count) + kModulePluginRoom);
  for (int32_t id = 0; id < builtin_count; ++id) types_.push_back(std::make_unique<Module_Info>(table[id], id));
  for (const auto& type : types_) type->BuildPlugListWhenFirstAsked();
  file_types_ = make_file_type_records(library_path_);
  // Published last, so a reader that sees the count also sees finished entries.
  published_count_.store(builtin_count, std::memory_order_release);
}

const Module_Info* module_database::at_index(int32_t index) const {
  // An index of -1, the answer of a failed name search, gives null here; find_by_name relies on
  // that.
  return index >= 0 && index < type_count() ? types_[index].get() : nullptr;
}

int32_t module_database::find_id_by_name(const std::string& name) const {
  // Searching downwards makes the later of two types with the same name win, so a registered
  // plug-in type hides a built-in one of its name.
  for (int32_t id = type_count() - 1; id >= 0; --id)
    if (types_[id]->GetStoredName() == name) return id;
  return -1;
}

const Module_Info* module_database::find_by_name(const std::string& name) const {
  return at_index(find_id_by_name(name));
}

const Module_Info* module_database::find_by_id_string(const std::string& id) const {
  for (int32_t index = type_count() - 1; index >= 0; --index)
    if (types_[index]->HasUniqueId(id)) return types_[index].get();
  return nullptr;
}

std::unique_ptr<CDocOb> module_database::create_doc_object(int32_t id) const {
  return types_[id]->CreateDocObject();
}

std::unique_ptr<CDocOb> module_database::create_doc_object_by_name(const std::string& name) const {
  const int32_t id = find_id_by_name(name);
  return id < 0 ? nullptr : create_doc_object(id);
}

const file_type_record& module_database::find_file_type(const std::string& extension) const {
  return find_file_type_in(file_types_, extension);
}

std::string module_database::make_path(const std::string& name, const std::string& extension) const {
  return complete_file_path(file_types_, name, extension);
}

std::unique_ptr<CFile> module_database::open_file(const std::string& name, const std::string& extension) const {
  const std::string path = make_path(name, extension);
  auto disk = std::make_unique<CDiskFile>();
  if (open_for_reading_ignoring_case(*disk, path)) return disk;

  // Embedded files are matched by bare name, whatever folder the patch or the completed path
  // gives, and without regard to case.
  const std::string bare = strip_folder(path);
  if (bare.empty()) return nullptr;
  std::lock_guard guard(files_lock_);
  for (const auto& file : embedded_files_)
    if (equal_ignoring_case(strip_folder(file->GetFileName()), bare))
      return std::make_unique<CMemFile>(std::span<const uint8_t>(file->GetBytes(), file->GetLength()));
  return nullptr;
}

void module_database::adopt_embedded_files(std::vector<std::unique_ptr<imbedded_file>>& files) {
  if (files.empty()) return;
  // Held through the disk writes below, whereas files_lock_ covers only the sorting, so path lists
  // and embedded files stay readable meanwhile. The inner block must end before register_file,
  // which takes files_lock_ itself and would otherwise deadlock.
  std::lock_guard adopting(adopt_lock_);
  std::vector<std::unique_ptr<imbedded_file>> libraries;
  {
    std::lock_guard guard(files_lock_);
    // Files already kept are never replaced, because open_file hands out views of their bytes. A
    // patch that brought only libraries leaves the list empty, so the next patch can still fill
    // it.
    if (!embedded_files_.empty()) {
      files.clear();
      return;
    }
    // Libraries never join the list: they are served from their copies on disk.
    for (auto& file : files)
      if (file) (file->IsLibrary() ? libraries : embedded_files_).push_back(std::move(file));
    files.clear();
  }
  if (libraries.empty()) return;

  const std::string folder = find_file_type("dll").default_folder;
  std::error_code error;
  auto reference_time = std::filesystem::last_write_time(library_path_, error);
  // Without the library's time a copy already there is kept and a missing one written.
  if (error)
    reference_time = std::filesystem::file_time_type::min() + std::filesystem::file_time_type::duration(1);
  std::filesystem::create_directory(native_path(folder), error);
  for (const auto& library : libraries) {
    const std::string bare = embedded_bare_name(library->GetFileName());
    if (bare.empty()) continue;
    const std::string copy = library->extract(folder, reference_time);
    // Nothing but the copy written here is loaded: the patch's modules of its type stand in.
    if (copy.empty()) {
      os::show_message("Can't write the library embedded in the patch to " + folder + bare +
                       " (the folder or that name is a link, is no plain file, or cannot be written).");
      continue;
    }
    register_file({}, bare, copy);
  }
}

void module_database::register_file(const std::string& folder, const std::string& file_name,
                                    const std::string& full_path) {
  const std::string extension = get_extension(file_name);
  if (extension == "rv1" || extension == "dll") {
    std::lock_guard guard(files_lock_);
    path_list_.push_back(folder + "\\" + file_name);
  }
  if (extension == "rvp") register_module_plugin(folder, file_name, full_path);
}

void module_database::register_module_plugin(const std::string& folder, const std::string& file_name,
                                             const std::string& full_path) {
  const module_plugin_loader loader = installed_plugin_loader.load();
  if (!loader) return;
  // A Windows library from an old patch (or any other file) is never handed to the loader; the
  // patch's modules of its type then stand in silently with their plugs.
  if (!os::is_native_shared_object(full_path)) {
    os::show_message("Can't load RV Plugin(not a shared library for this machine). (" + full_path + ").");
    return;
  }
  std::lock_guard adopting(plugin_lock_);
  if (std::find(module_plugin_paths_.begin(), module_plugin_paths_.end(), full_path) != module_plugin_paths_.end())
    return;
  // One more entry at full capacity would reallocate the array under readers that hold no lock, so
  // the type is refused instead.
  if (types_.size() >= types_.capacity()) {
    os::show_message("Can't load RV Plugin(too many module plug-in types). (" + full_path + ").");
    return;
  }
  // Only the last extension is cut for the type's name: "a.b.rvp" becomes "a.b".
  const size_t dot = file_name.rfind('.');
  std::unique_ptr<Module_Info> type =
      loader(full_path, dot == std::string::npos ? file_name : file_name.substr(0, dot), folder, type_count());
  // The path is recorded only after the loader succeeds, so a library that gave no type can be
  // tried again.
  if (!type) return;
  module_plugin_paths_.push_back(full_path);
  types_.push_back(std::move(type));
  // While plugin_lock_ is held the count equals the array size, so the id given to the loader is
  // the index the type now has. The release store comes after push_back so that readers never
  // reach an unfilled slot.
  published_count_.store(static_cast<int32_t>(types_.size()), std::memory_order_release);
}

std::vector<std::string> module_database::path_list() const {
  // The copy is made under the lock, so the caller can walk it while other instances register
  // files.
  std::lock_guard guard(files_lock_);
  return path_list_;
}

std::vector<std::string> module_database::embedded_file_names() const {
  std::lock_guard guard(files_lock_);
  std::vector<std::string> names;
  for (const auto& file : embedded_files_) names.push_back(file->GetFileName());
  return names;
}
