// rvembed: writes a copy of the plug-in library with a patch in its embedded-patch section.
//   rvembed PLUGIN.so PATCH-FILE OUTPUT.so
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/classlib/patch_header.h"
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
  // What the plug-in would refuse on its first word is refused here, with the plug-in's reason;
  // a patch damaged further on is only found when the plug-in reads it.
  int32_t version = 0;
  const classlib::patch_verdict verdict = classlib::judge_patch_bytes(*patch, version);
  if (verdict != classlib::patch_verdict::readable) {
    std::fprintf(stderr, "rvembed: %s: %s\n", patch_file.c_str(),
                 classlib::patch_refusal_text(verdict, version).c_str());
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
