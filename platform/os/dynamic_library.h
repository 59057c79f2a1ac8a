// A loaded shared library: plug-ins hosted by a patch, and the test host's plug-in under test.
#pragma once

#include <string>

namespace os {

class dynamic_library {
 public:
  dynamic_library() = default;
  ~dynamic_library() { close(); }
  dynamic_library(const dynamic_library&) = delete;
  dynamic_library& operator=(const dynamic_library&) = delete;
  dynamic_library(dynamic_library&& other) noexcept;
  dynamic_library& operator=(dynamic_library&& other) noexcept;

  // Loads with every symbol bound now and kept local, so plug-ins never see each other's symbols.
  bool open(const std::string& path);
  void close();
  bool is_open() const { return handle_ != nullptr; }
  void* symbol(const char* name) const;
  // The loader's text for the last failure of open or symbol.
  const std::string& error() const { return error_; }

 private:
  void* handle_ = nullptr;
  mutable std::string error_;
};

}  // namespace os
