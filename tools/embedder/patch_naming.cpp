/*
 * Changes a document's identifier and title in memory only; apply takes any id unchecked, so
 * callers run is_plugin_id first.
 */
#include "tools/embedder/patch_naming.h"

#include <algorithm>
#include <cstdio>

#include "core/container.h"
#include "core/document.h"

namespace patch_naming {

bool is_plugin_id(std::string_view text) {
  return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

bool apply(CRavelcordDocBase& document, const std::optional<std::string>& id,
           const std::optional<std::string>& name) {
  // Set before the container is looked up, so a false return still leaves the new identifier in
  // place.
  if (id) document.plugin_id_text = *id;
  if (!name) return true;
  CContainer* main = document.FindMainContainer();
  if (main == nullptr) return false;
  main->SetTitle(*name);
  return true;
}

void warn_if_demo_id(const std::string& id, const char* tool) {
  // Compares the first four characters only: "RvDm2" warns too, while a shorter or empty id
  // returns here.
  if (id.substr(0, 4) != kDemoId) return;
  std::fprintf(stderr,
               "%s: warning: the patch keeps the demo's plug-in identifier \"%s\": a host takes a plug-in of it "
               "for the demo (give it an identifier of its own with --id)\n",
               tool, id.c_str());
}

}  // namespace patch_naming
