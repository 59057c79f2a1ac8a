// The files of the skin "default" as compiled into the library: generated at build time by
// tools/skingen, which also writes them to skins/default/ beside the plug-in.
#pragma once

#include <cstddef>
#include <span>

namespace skin {

struct embedded_file {
  const char* name;  // file name within the skin folder
  const unsigned char* data;
  size_t size;
};

std::span<const embedded_file> default_skin_files();

}  // namespace skin
