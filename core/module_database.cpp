#include "core/module_database.h"

#include <mutex>

namespace {
// Several plug-in instances may open and close on different host threads at once.
std::mutex registry_lock;
module_database* registry = nullptr;
int use_count = 0;
}  // namespace

module_database* module_database::acquire(const std::string& library_path) {
  std::lock_guard guard(registry_lock);
  if (registry == nullptr) registry = new module_database(library_path);
  ++use_count;
  return registry;
}

void module_database::release() {
  std::lock_guard guard(registry_lock);
  if (use_count == 0) return;
  if (--use_count == 0) {
    delete registry;
    registry = nullptr;
  }
}

module_database* module_database::instance() {
  std::lock_guard guard(registry_lock);
  return registry;
}
