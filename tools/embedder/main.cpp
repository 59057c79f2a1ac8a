// rvembed: writes a copy of the plug-in library with a patch in its embedded-patch section.
//   rvembed [--id ABCD] [--name TEXT] PLUGIN.so PATCH-FILE OUTPUT.so
// --id and --name give the embedded copy its own plug-in identifier and name (the main
// container's title); the patch file itself is left as it is.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/doc_ob.h"
#include "core/document.h"
#include "core/imbedded_file.h"
#include "core/module_database.h"
#include "core/skin_list.h"
#include "platform/classlib/archive.h"
#include "platform/classlib/file.h"
#include "platform/classlib/patch_header.h"
#include "platform/os/embedded_patch.h"
#include "platform/os/module_path.h"
#include "registry/startup.h"
#include "tools/embedder/patch_naming.h"

namespace {

constexpr const char* kUsage = "usage: rvembed [--id ABCD] [--name TEXT] PLUGIN.so PATCH-FILE OUTPUT.so\n";

// The embedded files a patch's header lists, read as they are (a version above 82 has the list).
std::vector<std::unique_ptr<imbedded_file>> header_files(const std::vector<uint8_t>& patch) {
  std::vector<std::unique_ptr<imbedded_file>> files;
  CDocOb::ReadScope scope(CDocOb::kCurrentFileVersion);
  CMemFile file(patch);
  CArchive ar(file, CArchive::load);
  if (ar.ReadInt32() <= 82) return files;
  const uint32_t count = ar.ReadCount(2);
  for (uint32_t i = 0; i < count; ++i)
    if (auto read = ar.ReadOwned<imbedded_file>()) files.push_back(std::move(read));
  return files;
}

// The patch read as the plug-in reads it, then written again with the id and name given and the
// embedded files it carries. Empty, with the reason said, when it does not read.
std::vector<uint8_t> renamed_patch(const std::vector<uint8_t>& patch, const std::optional<std::string>& id,
                                   const std::optional<std::string>& name) {
  register_serialisable_classes();
  module_database::acquire(os::own_library_path());
  // The skins the patch carries are kept while it is read and written again.
  SkinList::AddRef();
  std::vector<uint8_t> written;
  {
    std::vector<std::unique_ptr<imbedded_file>> files;
    CRavelcordDocBase document(nullptr);
    if (!classlib::try_archive([&] { files = header_files(patch); }) || !document.LoadPatchBytes(patch)) {
      std::fprintf(stderr, "rvembed: the patch could not be read\n");
    } else if (!patch_naming::apply(document, id, name)) {
      std::fprintf(stderr, "rvembed: the patch has no main container to name\n");
    } else {
      std::vector<const imbedded_file*> carried;
      for (const auto& f : files) carried.push_back(f.get());
      if (!classlib::try_archive([&] { written = document.WritePatch(carried, true); }))
        std::fprintf(stderr, "rvembed: the renamed patch could not be written\n");
      else patch_naming::warn_if_demo_id(document.plugin_id_text, "rvembed");
    }
  }
  // The tree went first: its modules' types are the registry's.
  SkinList::Release();
  module_database::release();
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> id, name;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--id" || arg == "--name") && i + 1 < argc) {
      (arg == "--id" ? id : name) = argv[++i];
    } else if (arg.starts_with("--")) {
      std::fprintf(stderr, "rvembed: unknown option %s\n%s", argv[i], kUsage);
      return 1;
    } else {
      files.emplace_back(arg);
    }
  }
  if (files.size() != 3) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  if (id && !patch_naming::is_plugin_id(*id)) {
    std::fprintf(stderr, "rvembed: --id wants four printable characters, not \"%s\"\n", id->c_str());
    return 1;
  }
  const std::string &plugin = files[0], &patch_file = files[1], &output = files[2];
  auto patch = os::read_file_bytes(patch_file);
  if (!patch) {
    std::fprintf(stderr, "rvembed: cannot read %s\n", patch_file.c_str());
    return 1;
  }
  // What the plug-in would refuse on its first word is refused here, with the plug-in's reason;
  // a patch damaged further on is only found when the plug-in reads it (or when it is renamed).
  int32_t version = 0;
  const classlib::patch_verdict verdict = classlib::judge_patch_bytes(*patch, version);
  if (verdict != classlib::patch_verdict::readable) {
    std::fprintf(stderr, "rvembed: %s: %s\n", patch_file.c_str(),
                 classlib::patch_refusal_text(verdict, version).c_str());
    return 1;
  }
  if (id || name) {
    // Written again in the current version, which has a field for the identifier.
    std::vector<uint8_t> renamed = renamed_patch(*patch, id, name);
    if (renamed.empty()) return 1;
    *patch = std::move(renamed);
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
