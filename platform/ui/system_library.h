// The window, drawing, font and picture libraries are opened when first used (the first editor,
// picture or font list), not with the plug-in: a host that loads the plug-in and never shows its
// editor never loads them, nor the score of libraries they bring.
//
// The files that call a library define each function they use with RV_SYSTEM_FUNCTION, under the
// name and declaration of the library's own header, so that the compiler holds the forward to the
// header's types and callers are written as if the library were linked.
#pragma once

#include <string>

namespace ui {

enum class system_library { x11, cairo, fontconfig, png };

// Opens the library once; false, with the loader's message in error, when it cannot be opened.
bool open_system_library(system_library which, std::string& error);

// The library's function of that name. A library or function that cannot be found ends the
// process with a message on standard error, as a missing library once ended the plug-in's load:
// every first use checks its library with open_system_library before it calls any of it (the
// editor's window, the font list, a picture read or written).
void* system_function(system_library which, const char* name);

// For tests, before the library's first use: the file opened for it, so that a test can stand for
// a machine that lacks it.
void set_system_library_file(system_library which, const char* file);

}  // namespace ui

// Defines the library function `name` (declared by the library's header) as a call of the
// library's own, found at the first call.
#define RV_SYSTEM_FUNCTION(library, result, name, params, args)                                           \
  extern "C" result name params {                                                                         \
    static const auto library_function =                                                                  \
        reinterpret_cast<decltype(&::name)>(::ui::system_function(::ui::system_library::library, #name)); \
    return library_function args;                                                                         \
  }
