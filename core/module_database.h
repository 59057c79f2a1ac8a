// The one registry of module types, shared by reference count by every plug-in instance in the
// process and built on its first acquire. Index = module id. It also completes and opens the files
// that patches name, keeping the embedded files of the loaded patch for files missing on disk.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/file_types.h"
#include "core/imbedded_file.h"
#include "core/module_info.h"
#include "platform/classlib/file.h"

class module_database : public module_type_lookup {
 public:
  using type_list = std::vector<std::unique_ptr<Module_Info>>;

  // Returns the shared registry, building it on the first call; every call adds one use.
  static module_database* acquire(const std::string& library_path);
  // Drops one use; the last release deletes the registry.
  static void release();
  // The registry while it exists, else null.
  static module_database* instance();

  ~module_database() override;

  const std::string& library_path() const { return library_path_; }
  // The types published so far: a type that another instance is registering joins the count only
  // once it is in place, so that readers never take the array's own size while it grows.
  int32_t type_count() const { return published_count_.load(std::memory_order_acquire); }
  const Module_Info* last_type() const { return at_index(type_count() - 1); }

  // The module id of the type whose stored name is exactly name (the later one when two share
  // it); -1 when none.
  int32_t find_id_by_name(const std::string& name) const;
  // A new document object of the type at id; the caller checks id against type_count.
  std::unique_ptr<CDocOb> create_doc_object(int32_t id) const;

  const Module_Info* at_index(int32_t index) const override;
  const Module_Info* find_by_id_string(const std::string& id) const override;
  const Module_Info* find_by_name(const std::string& name) const override;
  std::unique_ptr<CDocOb> create_doc_object_by_name(const std::string& name) const override;

  // The record of that extension (ignoring case), the "default" record when none matches.
  const file_type_record& find_file_type(const std::string& extension) const;
  // The name with extension added when it has none and its type's folder when it is relative.
  std::string make_path(const std::string& name, const std::string& extension) const;
  // The completed name opened for reading: from disk (a name of another case in the same folder
  // too), else the embedded copy of the same bare name as a read-only view of its bytes, valid
  // while the registry lives. Null, without a message, when neither exists.
  std::unique_ptr<CFile> open_file(const std::string& name, const std::string& extension) const;
  // Takes over the embedded files just read from a patch and empties files. Only the first patch
  // with files keeps them; plug-in libraries among them are written to the plug-in folder and
  // made known instead of kept.
  void adopt_embedded_files(std::vector<std::unique_ptr<imbedded_file>>& files);
  // Lists a patch or plug-in library file ("rv1", "dll") for the insert menus as "folder\name";
  // a module plug-in library ("rvp") that is an ELF shared object for this machine becomes a
  // module type behind the others (once per path), any other is reported and left out.
  void register_file(const std::string& folder, const std::string& file_name, const std::string& full_path);

  // Copies: another instance may change either list at any time.
  std::vector<std::string> path_list() const;
  std::vector<std::string> embedded_file_names() const;

 private:
  explicit module_database(std::string library_path) : library_path_(std::move(library_path)) {}
  void init();
  void register_module_plugin(const std::string& folder, const std::string& file_name,
                              const std::string& full_path);

  // Room kept behind the built-in types, so that a module plug-in type joins the array without
  // moving it under the instances that read it.
  static constexpr size_t kModulePluginRoom = 256;

  type_list types_;
  int32_t builtin_count_ = 0;  // the types before the module plug-ins, fixed once built
  std::atomic<int32_t> published_count_{0};
  std::vector<std::string> path_list_;
  std::vector<file_type_record> file_types_;  // fixed once built
  std::vector<std::unique_ptr<imbedded_file>> embedded_files_;
  std::vector<std::string> module_plugin_paths_;  // the libraries registered as types
  std::string library_path_;
  // Plug-in instances read their patches on their own threads.
  mutable std::mutex files_lock_;  // the path list and the embedded files
  std::mutex adopt_lock_;          // one adoption at a time, so one library copy is written at once
  std::mutex plugin_lock_;         // one module plug-in type registered at a time
};

// The built-in table, ended by its "***" row. The registry layer, which names every module class,
// installs it at start-up; until then the table is empty. Install it before any database is built
// or any patch is read: installing makes each row's document class known to the patch reader.
void install_builtin_module_table(const module_type_row* table);
const module_type_row* builtin_module_table();

// Makes the type of a module plug-in library (its full path, the type's name and group, its module
// id). Plug-in hosting, a layer up, installs it at start-up; until then "rvp" libraries make no type.
using module_plugin_loader = std::unique_ptr<Module_Info> (*)(const std::string& path, const std::string& name,
                                                              const std::string& group, int32_t module_id);
void install_module_plugin_loader(module_plugin_loader loader);
