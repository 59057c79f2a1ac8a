/*
 * Owns a loader handle through dynamic_library, and finds and checks library files on disk. One
 * object holds at most one library: opening or move-assigning first closes the old one, and a
 * moved-from object is left closed. A failed open or symbol leaves its text in error_; a later
 * successful symbol does not clear it, so the return value tells whether a call failed.
 */
#include "platform/os/dynamic_library.h"

#include <dlfcn.h>
#include <elf.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include <utility>

#include "platform/os/regular_file.h"

namespace os {

dynamic_library::dynamic_library(dynamic_library&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

dynamic_library& dynamic_library::operator=(dynamic_library&& other) noexcept {
  // Without this test a self-move would close the library and lose the handle it should keep.
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
    error_ = std::move(other.error_);
  }
  return *this;
}

bool dynamic_library::open(const std::string& path) {
  close();
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* text = dlerror();
    error_ = text != nullptr ? text : "unknown error";
    return false;
  }
  error_.clear();
  return true;
}

void dynamic_library::close() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

void* dynamic_library::symbol(const char* name) const {
  if (handle_ == nullptr) {
    error_ = "library not loaded";
    return nullptr;
  }
  // Clears an older loader error, so the text read below belongs to this lookup; a symbol whose
  // address is null also counts as a failure.
  dlerror();
  void* address = dlsym(handle_, name);
  if (address == nullptr) {
    const char* text = dlerror();
    error_ = text != nullptr ? text : "symbol not found";
  }
  return address;
}

}  // namespace os

namespace os {

bool is_native_shared_object(const std::string& path) {
  Elf64_Ehdr header{};
  if (!regular_file(path).read(0, &header, sizeof header)) return false;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return false;
#if defined(__x86_64__)
  constexpr unsigned char kClass = ELFCLASS64;
  constexpr Elf64_Half kMachine = EM_X86_64;
#elif defined(__aarch64__)
  constexpr unsigned char kClass = ELFCLASS64;
  constexpr Elf64_Half kMachine = EM_AARCH64;
#endif
  return header.e_ident[EI_CLASS] == kClass && header.e_ident[EI_DATA] == ELFDATA2LSB && header.e_type == ET_DYN &&
         header.e_machine == kMachine;
}

std::vector<std::string> vst_library_folders() {
  std::vector<std::string> folders;
  auto add = [&](std::string folder) {
    if (folder.empty()) return;
    if (folder.back() != '/') folder += '/';
    folders.push_back(std::move(folder));
  };
  if (const char* list = std::getenv("VST_PATH")) {
    std::string_view rest(list);
    while (!rest.empty()) {
      // The last piece has no colon: npos makes substr take the rest and then ends the loop.
      // "/a::/b" gives "/a/" and "/b/", as add drops the empty piece.
      const size_t colon = rest.find(':');
      add(std::string(rest.substr(0, colon)));
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  if (const char* home = std::getenv("HOME"); home && *home) add(std::string(home) + "/.vst");
  for (const char* folder : {"/usr/local/lib/vst", "/usr/lib/vst", "/usr/lib/lxvst"}) add(folder);
  return folders;
}

std::string find_file_in_folders(const std::vector<std::string>& folders, const std::string& file_name) {
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  const std::string wanted = lower(file_name);
  for (const std::string& folder : folders) {
    std::error_code error;
    // Plain joining needs folders that end in a separator. The exact name is tried first, but only
    // within this folder: a match differing in case here beats an exact one in a later folder.
    const std::string exact = folder + file_name;
    if (std::filesystem::is_regular_file(exact, error)) return exact;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (lower(it->path().filename().string()) != wanted) continue;
      if (std::filesystem::is_regular_file(it->path(), error)) return it->path().string();
    }
  }
  return {};
}

}  // namespace os
