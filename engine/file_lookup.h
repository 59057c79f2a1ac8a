// Where the registry looks for a file that a module names, told in the module's message when the
// file is not found.
#pragma once

#include <string>
#include <string_view>

// "looked in FOLDER and for a copy embedded in the patch", for the path that a module's file name
// completed to on this system; a name that names no file here (empty) is looked for only as a copy.
std::string file_lookup_text(std::string_view completed_path);
