/*
 * Builds panel objects and skins in code and attaches them to a patch under construction. Panel
 * objects go into the main container at once, while the skins wait behind the header's skin_list
 * callback, which serialises them when it is handed an archive. Both add functions set that same
 * callback, so a later call on one patch replaces the skins of the earlier one.
 */
#include "tests/support/panel_records.h"

#include <stdexcept>

#include "core/panel_box2.h"
#include "core/portal.h"
#include "gui/tab_box.h"

namespace fixture {

namespace {

template <class T>
T* add_object(CContainer& container, const std::string& type_name) {
  // The cast gives null for an object of another class as well as for a null child, so callers can
  // use the result unchecked.
  auto* made = dynamic_cast<T*>(container.AddChild(CDocOb::CreateByTypeName(type_name)));
  if (!made) throw std::runtime_error("the registry does not make " + type_name);
  return made;
}

}  // namespace

std::unique_ptr<SkinInfo> make_test_skin(const std::string& name) {
  auto skin = std::make_unique<SkinInfo>(nullptr, name, 0);
  auto knob = std::make_unique<CAnimBitmap>("knob_sm");
  knob->SetPicture(2, 2, {0x00FF0000, 0x0000FF80, 0x000000FF, 0x11223300}, true);
  knob->SetMouseResponse(CAnimBitmap::kRotary);
  knob->SetFrames(2, 1, 1);
  knob->SetHandleRange(1, 26);
  knob->SetHandleRect({4, 41, 28, 55});
  skin->AddBitmap(std::move(knob));
  skin->AddFontInfo(std::make_unique<SkinFontInfo>("control_label", "Arial", 12, 0x7070FF));
  return skin;
}

void write_skin_list(CArchive& ar, const std::vector<std::unique_ptr<SkinInfo>>& skins) {
  ar.WriteInt32(static_cast<int32_t>(skins.size()));
  for (const auto& skin : skins) skin->Serialize(ar);
}

void add_demo_panel(PatchWriter& patch) {
  auto skin = std::make_unique<SkinInfo>(nullptr, kDemoSkinName, 0);
  // A 16-pixel tile: slate blue with a faint diagonal stripe (words are 0xBBGGRR00, opaque).
  constexpr int kTile = 16;
  std::vector<uint32_t> tile(kTile * kTile);
  // One pixel in each row is lighter: row 0 has it at x = 0 and row 1 at x = 15, where x + y is
  // 16. The line steps one pixel left per row and runs on unbroken when tiles repeat.
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) tile[y * kTile + x] = (x + y) % kTile == 0 ? 0x684A3A00u : 0x50382C00u;
  auto background = std::make_unique<CAnimBitmap>("background");
  background->SetPicture(kTile, kTile, std::move(tile), false);
  skin->AddBitmap(std::move(background));
  skin->AddFontInfo(std::make_unique<SkinFontInfo>("panel_group", "Arial", 13, 0xE8E0D0));
  // The callback outlives this function, so it shares ownership of the skins; a vector of
  // unique_ptr could not be captured by copy.
  auto skins = std::make_shared<std::vector<std::unique_ptr<SkinInfo>>>();
  skins->push_back(std::move(skin));
  patch.header.skins_included = 1;
  patch.header.skin_list = [skins](CArchive& ar) { write_skin_list(ar, *skins); };
  patch.header.panel_width = 400;
  patch.header.panel_height = 160;

  CContainer& main = patch.main();
  main.SetSkin(kDemoSkinName);
  // Each slider in a group box of its own name, side by side.
  int32_t left = 16;
  for (const char* title : {"Cutoff", "Attack"}) {
    CUG* slider = nullptr;
    int position = main.GetFirstModulePosition();
    while (CUG* module = main.GetNextModule(position))
      if (module->GetTitle() == title) slider = module;
    if (!slider) throw std::runtime_error(std::string("the demo has no ") + title + " slider");
    auto* group = add_object<CPanelBox2>(main, "Panel Group");
    group->SetTitle(title == std::string("Cutoff") ? "Filter" : "Envelope");
    // With left at 16 and then 208, the boxes span 16 to 192 and 208 to 384, which leaves 16
    // pixels at each side of the 400-wide panel.
    group->SetRect(kViewPanel, {left, 16, left + 176, 144});
    slider->SetRect(kViewPanel, {left + 24, 48, left + 152, 112});
    left += 192;
  }
}

void add_panel_records(PatchWriter& patch) {
  CContainer& main = patch.main();
  auto* group = add_object<CPanelBox2>(main, "Panel Group");
  group->SetTitle("Filter");
  group->SetRect(kViewPanel, {10, 20, 210, 120});

  auto* shown = static_cast<CContainer*>(patch.add("Container"));
  shown->SetTitle("Bass");
  auto* portal = add_object<CPortal>(main, "Sub Panel");
  portal->SetSubPanelIndex(1);
  portal->SetScrollBarMode(CPortal::kScrollNone);
  // Confirms that index 1 means the container titled just above.
  if (portal->GetShownName() != "Bass") throw std::runtime_error("the sub-panel does not show Bass");

  auto* tabs = add_object<CTabBox>(main, "Tabbed Box");
  tabs->SetTabList("Main,Mod,FX");
  tabs->AddTagged(group, 1);

  auto skins = std::make_shared<std::vector<std::unique_ptr<SkinInfo>>>();
  skins->push_back(make_test_skin("default"));
  skins->push_back(make_test_skin("Dark"));
  patch.header.skins_included = 1;
  patch.header.skin_list = [skins](CArchive& ar) { write_skin_list(ar, *skins); };
}

}  // namespace fixture
