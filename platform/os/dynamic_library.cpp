#include "platform/os/dynamic_library.h"

#include <dlfcn.h>

#include <utility>

namespace os {

dynamic_library::dynamic_library(dynamic_library&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

dynamic_library& dynamic_library::operator=(dynamic_library&& other) noexcept {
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
  dlerror();
  void* address = dlsym(handle_, name);
  if (address == nullptr) {
    const char* text = dlerror();
    error_ = text != nullptr ? text : "symbol not found";
  }
  return address;
}

}  // namespace os
