/*
 * Opens shared libraries on demand and looks up functions in them. Both the check and the lookup
 * go through one once-only load per library, so they agree on the outcome, and a failed load is
 * remembered, not retried.
 */
#include "platform/ui/system_library.h"

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace ui {

namespace {

struct opened_library {
  explicit opened_library(const char* name) : file(name) {}

  // Only the pointer is kept, so the string must outlive the load and any later message that names
  // the file.
  const char* file;
  std::once_flag once;
  void* handle = nullptr;
  std::string error;
};

std::array<opened_library, 4>& libraries() {
  // Indexed by the enum's value, so the order must match system_library: png is 3, the last entry.
  // The entries are built in place, as a once_flag can be neither copied nor moved.
  static std::array<opened_library, 4> list{
      opened_library("libX11.so.6"),
      opened_library("libcairo.so.2"),
      opened_library("libfontconfig.so.1"),
      opened_library("libpng16.so.16"),
  };
  return list;
}

opened_library& opened(system_library which) {
  opened_library& library = libraries()[static_cast<size_t>(which)];
  // Nothing may leave the once-call's work: no exception passes the C library's frame around it.
  std::call_once(library.once, [&library]() noexcept {
    // RTLD_LOCAL keeps the library's symbols out of the global scope; they are reached through
    // this handle.
    library.handle = dlopen(library.file, RTLD_LAZY | RTLD_LOCAL);
    if (library.handle) return;
    const char* message = dlerror();
    try {
      library.error = std::string("Cannot load ") + library.file + ": " + (message ? message : "not found");
    } catch (...) {
      // No memory for the text: the use fails without it.
    }
  });
  return library;
}

}  // namespace

bool open_system_library(system_library which, std::string& error) {
  const opened_library& library = opened(which);
  if (!library.handle) error = library.error;
  return library.handle != nullptr;
}

void set_system_library_file(system_library which, const char* file) {
  // Has an effect on loading only before the first use, because the once-call does not run again.
  libraries()[static_cast<size_t>(which)].file = file;
}

void* system_function(system_library which, const char* name) {
  const opened_library& library = opened(which);
  void* function = library.handle ? dlsym(library.handle, name) : nullptr;
  if (!function) {
    std::fprintf(stderr, "Ravelcord: %s\n",
                 library.handle ? (std::string(library.file) + " has no " + name).c_str() : library.error.c_str());
    std::abort();
  }
  return function;
}

}  // namespace ui
