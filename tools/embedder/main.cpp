// rvembed: writes a copy of the plug-in library with a patch in its embedded-patch section.
//   rvembed PLUGIN.so PATCH-FILE OUTPUT.so
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/os/embedded_patch.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: rvembed PLUGIN.so PATCH-FILE OUTPUT.so\n");
    return 1;
  }
  const std::string plugin = argv[1], patch_file = argv[2], output = argv[3];
  const auto patch = os::read_file_bytes(patch_file);
  if (!patch) {
    std::fprintf(stderr, "rvembed: cannot read %s\n", patch_file.c_str());
    return 1;
  }
  std::string why;
  if (!os::write_elf_with_section(plugin, output, os::kEmbeddedPatchSection, *patch, why)) {
    std::fprintf(stderr, "rvembed: %s\n", why.c_str());
    return 1;
  }
  // The copy is a library like the original: keep it loadable by the same users.
  struct stat original {};
  if (stat(plugin.c_str(), &original) == 0) chmod(output.c_str(), original.st_mode & 07777);
  std::printf("%s: %zu bytes of patch in section %s\n", output.c_str(), patch->size(), os::kEmbeddedPatchSection);
  return 0;
}
