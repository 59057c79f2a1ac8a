// The panel's insert menu as the end-to-end tests step through it: where an entry lies among the
// items the arrow keys step over, and the test patch whose WaveShaper the menus open on.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/container.h"
#include "platform/ui/menu.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace insert_steps {

// The keysyms the menus are stepped through with.
constexpr const char* kDown = "0xff54";
constexpr const char* kRight = "0xff53";
constexpr const char* kEnter = "0xff0d";

// The place of the entry of that text among the items the keys step over.
inline int Downs(const ui::menu& menu, const std::string& text) {
  int at = 0;
  for (const ui::menu_item& item : menu.items()) {
    if (item.is_separator()) continue;
    if (item.text == text) return at;
    ++at;
  }
  ADD_FAILURE() << text << " is not in the menu";
  return 0;
}

inline const ui::menu* PopupOf(const ui::menu& menu, const std::string& text) {
  for (const ui::menu_item& item : menu.items())
    if (item.is_popup() && item.text == text) return item.popup.get();
  return nullptr;
}

// A WaveShaper on the panel and at the structure view's top left, the patch's inputs and
// outputs well away from it, installed as folder/name.
inline std::string InstallShaper(fixture::PatchWriter& patch, const host_runner::temp_folder& folder,
                                 const std::string& name) {
  patch.header.panel_width = 480;
  patch.header.panel_height = 320;
  CUG* shaper = patch.add("WaveShaper");
  shaper->SetRect(kViewPanel, {20, 20, 120, 120});
  shaper->SetRect(kViewStructure, {20, 20, 30, 30});
  patch.main().GetIOModule()->SetRect(kViewStructure, {300, 20, 310, 30});
  return host_runner::install_patch(folder, name, patch);
}

}  // namespace insert_steps
