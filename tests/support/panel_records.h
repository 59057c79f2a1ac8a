// The panel-layout and skin records in a test patch: a group box, a sub-panel showing a child
// container, a tab box with the group box on its second tab, and a skin list in the header.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/skin_info.h"
#include "tests/support/patch_writer.h"

namespace fixture {

// A skin of that name with one knob bitmap (2 x 2 pixel words with transparency, 2 frames) and
// one font category.
std::unique_ptr<SkinInfo> make_test_skin(const std::string& name);

// The skin list record: an int32 count, then each skin's record.
void write_skin_list(CArchive& ar, const std::vector<std::unique_ptr<SkinInfo>>& skins);

// The demo's panel: a skin of its own (a tiled background and the group box font) in the header,
// chosen by the main container, and the controls in titled group boxes; after build_demo_synth.
inline constexpr const char* kDemoSkinName = "Ravelcord Demo";
void add_demo_panel(PatchWriter& patch);

// Adds one object of each panel-layout class to the main container (the sub-panel with the
// child container it shows) and the skins "default" and "Dark" to the header.
void add_panel_records(PatchWriter& patch);

}  // namespace fixture
