#include "core/module_database.h"

#include <cstring>
#include <mutex>

#include "core/doc_ob.h"

namespace {
// Several plug-in instances may open and close on different host threads at once.
std::mutex registry_lock;
module_database* registry = nullptr;
int use_count = 0;
}  // namespace

module_database* module_database::acquire(const std::string& library_path) {
  std::lock_guard guard(registry_lock);
  if (registry == nullptr) {
    auto built = std::unique_ptr<module_database>(new module_database(library_path));
    built->init();
    registry = built.release();
    set_module_type_lookup(registry);
  }
  ++use_count;
  return registry;
}

void module_database::release() {
  std::lock_guard guard(registry_lock);
  if (use_count == 0) return;
  if (--use_count == 0) {
    if (get_module_type_lookup() == registry) set_module_type_lookup(nullptr);
    delete registry;
    registry = nullptr;
  }
}

module_database* module_database::instance() {
  std::lock_guard guard(registry_lock);
  return registry;
}

module_database::~module_database() = default;

void module_database::init() {
  types_.clear();
  const module_type_row* table = builtin_module_table();
  for (int32_t id = 0; std::strcmp(table[id].name, "***") != 0; ++id)
    types_.push_back(std::make_unique<Module_Info>(table[id], id));
  for (const auto& type : types_) type->BuildPlugList();
}

const Module_Info* module_database::at_index(int32_t index) const {
  return index >= 0 && index < type_count() ? types_[index].get() : nullptr;
}

int32_t module_database::find_id_by_name(const std::string& name) const {
  for (int32_t id = type_count() - 1; id >= 0; --id)
    if (types_[id]->GetStoredName() == name) return id;
  return -1;
}

const Module_Info* module_database::find_by_name(const std::string& name) const {
  return at_index(find_id_by_name(name));
}

const Module_Info* module_database::find_by_id_string(const std::string& id) const {
  for (auto it = types_.rbegin(); it != types_.rend(); ++it)
    if ((*it)->GetUniqueId() == id) return it->get();
  return nullptr;
}

std::unique_ptr<CDocOb> module_database::create_doc_object(int32_t id) const {
  return types_[id]->CreateDocObject();
}

std::unique_ptr<CDocOb> module_database::create_doc_object_by_name(const std::string& name) const {
  const int32_t id = find_id_by_name(name);
  return id < 0 ? nullptr : create_doc_object(id);
}
