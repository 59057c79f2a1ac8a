/*
 * Keeps the process-wide table from class name to run-time class, which start-up code fills
 * through register_class and FromName searches. One mutex guards both. The table stores pointers,
 * so a registered class must stay alive as long as lookups can happen.
 */
#include "platform/classlib/object.h"

#include "platform/classlib/archive.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

const CRuntimeClass CObject::classCObject = {"CObject", 1, false, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

CObject::~CObject() { classlib::detail::forget_loaded_object(this); }

namespace {

struct Registry {
  std::mutex mutex;
  // The transparent comparison lets find take a string_view without building a string.
  std::map<std::string, const CRuntimeClass*, std::less<>> classes;
};

Registry& registry() {
  static Registry r;  // constructed on first use, thread-safe
  return r;
}

}  // namespace

const CRuntimeClass* CRuntimeClass::FromName(std::string_view name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.classes.find(name);
  return it == r.classes.end() ? nullptr : it->second;
}

namespace classlib {

bool register_class(const CRuntimeClass& cls) {
  if (!cls.m_lpszClassName) return false;
  size_t len = std::strlen(cls.m_lpszClassName);
  if (len == 0 || len >= 64) return false;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto [it, inserted] = r.classes.emplace(cls.m_lpszClassName, &cls);
  // emplace leaves an existing entry alone, so a taken name succeeds only for the same object.
  return inserted || it->second == &cls;
}

}  // namespace classlib
