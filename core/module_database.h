// The one registry of module types, shared by reference count by every plug-in instance in the
// process and built on its first acquire.
#pragma once

#include <string>

class module_database {
 public:
  // Returns the shared registry, creating it on the first call; every call adds one use.
  static module_database* acquire(const std::string& library_path);
  // Drops one use; the last release deletes the registry.
  static void release();
  // The registry while it exists, else null.
  static module_database* instance();

  const std::string& library_path() const { return library_path_; }

 private:
  explicit module_database(std::string library_path) : library_path_(std::move(library_path)) {}
  std::string library_path_;
};
