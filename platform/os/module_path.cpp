#include "platform/os/module_path.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

namespace os {

namespace {
void anchor() {}
}  // namespace

std::string own_library_path() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&anchor), &info) == 0 || info.dli_fname == nullptr) return {};
  // dladdr gives the name as the loader saw it; a relative name would break once the host changes folder.
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved) != nullptr) return resolved;
  return info.dli_fname;
}

std::string folder_of(const std::string& path) {
  const auto cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string resolved_path(const std::string& path) {
  char resolved[PATH_MAX];
  return !path.empty() && realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

}  // namespace os
