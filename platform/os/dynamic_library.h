// A loaded shared library: plug-ins hosted by a patch, and the test host's plug-in under test.
#pragma once

#include <string>
#include <vector>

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

// Whether the file is an ELF shared object built for this machine; a Windows library named by an
// old patch (or any other file) is not, and is never handed to the loader. Only a regular file is
// read, and never with a blocking open: a FIFO under a library's name would hold its caller.
bool is_native_shared_object(const std::string& path);

// The folders searched for hosted VST 2 libraries, in order: each of VST_PATH (colon-separated),
// then ~/.vst, /usr/local/lib/vst, /usr/lib/vst and /usr/lib/lxvst; each ends with a separator.
std::vector<std::string> vst_library_folders();

// The first file in the folders whose name equals file_name, ignoring case; empty when none.
std::string find_file_in_folders(const std::vector<std::string>& folders, const std::string& file_name);

}  // namespace os
