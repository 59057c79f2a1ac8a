// The one registry of module types, shared by reference count by every plug-in instance in the
// process and built on its first acquire. Index = module id.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/module_info.h"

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
  const type_list& types() const { return types_; }
  int32_t type_count() const { return static_cast<int32_t>(types_.size()); }

  // The module id of the type whose stored name is exactly name (the later one when two share
  // it); -1 when none.
  int32_t find_id_by_name(const std::string& name) const;
  // A new document object of the type at id; the caller checks id against type_count.
  std::unique_ptr<CDocOb> create_doc_object(int32_t id) const;

  const Module_Info* at_index(int32_t index) const override;
  const Module_Info* find_by_id_string(const std::string& id) const override;
  const Module_Info* find_by_name(const std::string& name) const override;
  std::unique_ptr<CDocOb> create_doc_object_by_name(const std::string& name) const override;

 private:
  explicit module_database(std::string library_path) : library_path_(std::move(library_path)) {}
  void init();

  type_list types_;
  std::string library_path_;
};

// The built-in table, ended by its "***" row.
const module_type_row* builtin_module_table();
