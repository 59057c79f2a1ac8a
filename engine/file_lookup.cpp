/*
 * Cuts the path after its last slash or backslash: "/a/b.wav" gives "/a/", a bare name no folder.
 */
#include "engine/file_lookup.h"

std::string file_lookup_text(std::string_view completed_path) {
  const size_t cut = completed_path.find_last_of("/\\");
  if (cut == std::string_view::npos) return "looked only for a copy embedded in the patch";
  return "looked in " + std::string(completed_path.substr(0, cut + 1)) + " and for a copy embedded in the patch";
}
