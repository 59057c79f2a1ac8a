// The file this code was loaded from: the plug-in library inside a host, the program in a test.
#pragma once

#include <string>

namespace os {

// Full path of the shared object (or executable) that contains this function; empty if unknown.
std::string own_library_path();

// The folder part of a path, with its trailing separator; empty when the path has none.
std::string folder_of(const std::string& path);

// The path with every link, "." and ".." in it resolved; empty when it does not exist.
std::string resolved_path(const std::string& path);

}  // namespace os
