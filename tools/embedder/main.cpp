// rvembed: writes a copy of the plug-in library with a patch in its embedded-patch section.
//   rvembed [--id ABCD] [--name TEXT] PLUGIN.so PATCH-FILE OUTPUT.so
// --id and --name give the embedded copy its own plug-in identifier and name (the main
// container's title); the patch file itself is left as it is, and nothing the patch carries runs.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/container.h"
#include "core/doc_ob.h"
#include "core/document.h"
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

// A text as the document writer writes it.
std::vector<uint8_t> text_record(const std::string& text) {
  CMemFile file;
  {
    CArchive ar(file, CArchive::store);
    ar.SetTextForm(CArchive::TextForm::wide);
    ar.WriteString(text);
  }
  return file.TakeData();
}

// The patch renamed in place: its bytes with the texts of the header's plug-in id and of the
// main container's title replaced, and nothing else changed. It is read first, with the libraries
// it carries held back, so that the texts are found where the reader finds them and no code the
// patch carries runs; a patch too old to have an id field is read whole and written again in the
// current version instead (no such patch carries files). Empty, with the reason said, when it
// does not read.
std::vector<uint8_t> renamed_patch(const std::vector<uint8_t>& patch, int32_t version,
                                   const std::optional<std::string>& id, const std::optional<std::string>& name) {
  register_serialisable_classes();
  module_database::acquire(os::own_library_path());
  // The skins the patch carries are kept while it is read and written again.
  SkinList::AddRef();
  std::vector<uint8_t> written;
  {
    CDocOb::NamingPlaces places;
    CRavelcordDocBase document(nullptr);
    bool held_libraries = false;
    CContainer* main = nullptr;
    if (!document.LoadPatchBytes(patch, &held_libraries)) {
      std::fprintf(stderr, "rvembed: the patch could not be read\n");
    } else if (name && (main = document.FindMainContainer()) == nullptr) {
      std::fprintf(stderr, "rvembed: the patch has no main container to name\n");
    } else if (version > 55) {
      // Places from the patch's start, replaced from the last back, so that each earlier one
      // still holds.
      struct replacement {
        size_t begin = 0, end = 0;
        std::vector<uint8_t> text;
      };
      std::vector<replacement> replacements;
      bool found = true;
      const auto replace = [&](const std::optional<CDocOb::NamingPlaces::place>& at, const std::string& text) {
        if (!at || at->left_after > at->left_before || at->left_before > patch.size()) {
          found = false;
          return;
        }
        replacements.push_back({patch.size() - at->left_before, patch.size() - at->left_after, text_record(text)});
      };
      if (id) replace(places.plugin_id, *id);
      if (name) {
        const auto title = places.titles.find(main);
        replace(title == places.titles.end() ? std::nullopt : std::optional(title->second), *name);
      }
      std::sort(replacements.begin(), replacements.end(),
                [](const replacement& a, const replacement& b) { return a.begin > b.begin; });
      if (!found) {
        std::fprintf(stderr, "rvembed: the patch's id or title could not be found in it\n");
      } else {
        written = patch;
        for (const replacement& r : replacements) {
          written.erase(written.begin() + static_cast<std::ptrdiff_t>(r.begin),
                        written.begin() + static_cast<std::ptrdiff_t>(r.end));
          written.insert(written.begin() + static_cast<std::ptrdiff_t>(r.begin), r.text.begin(), r.text.end());
        }
        patch_naming::warn_if_demo_id(id ? *id : document.plugin_id_text, "rvembed");
      }
    } else {
      patch_naming::apply(document, id, name);
      if (!classlib::try_archive([&] { written = document.WritePatch({}, true); }))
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
    std::vector<uint8_t> renamed = renamed_patch(*patch, version, id, name);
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
