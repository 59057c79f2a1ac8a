// The insert menu, prefabs and paste through the built plug-in: with the layout unlocked from a
// module's menu, "Insert" -> a group -> a module type puts the module where the menu was opened
// (off screen in rvpanel, whose saved patch keeps it there, and in the editor of the test host);
// "Prefab..." of the structure view merges the patch file chosen in the file dialog in at the
// point, and "Paste" of a module's menu lands at the point too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/container.h"
#include "core/document.h"
#include "platform/classlib/archive.h"
#include "platform/classlib/file.h"
#include "platform/ui/menu.h"
#include "platform/ui/png_file.h"
#include "platform/ui/popup_menu.h"
#include "tests/e2e/host_runner.h"
#include "tests/e2e/insert_steps.h"
#include "tests/e2e/x_server.h"
#include "tests/support/patch_writer.h"

namespace panel_insert_test {

namespace {

using host_runner::run_result;

using insert_steps::kDown;
using insert_steps::kEnter;
using insert_steps::kRight;
constexpr const char* kEscape = "0xff1b";
// A module's menu, unlocked: "Connect...", "Mute", "Help...", "Lock Layout", "&Insert", "Cu&t",
// "&Copy", "&Paste", "&Delete", "Properties..." (the separators are stepped over).
constexpr int kDownsToLockLayout = 4;
constexpr int kDownsToInsert = 5;
constexpr int kDownsToCopy = 7;
constexpr int kDownsToPaste = 8;

using insert_steps::Downs;
using insert_steps::PopupOf;

class PanelInsert : public ::testing::Test {
 protected:
  std::string InstallShaper(const std::string& name) { return insert_steps::InstallShaper(patch, folder, name); }

  // The keys from a right click on a module that open its menu's entry that many Downs down.
  static void Choose(std::vector<std::string>& steps, int downs, const std::string& key_step) {
    for (int i = 0; i < downs; ++i) steps.insert(steps.end(), {key_step, kDown});
    steps.insert(steps.end(), {key_step, kEnter});
  }

  // In rvpanel's form ("--right-click", "--key"): unlock the layout from the module's menu at
  // the point, open it again there, and step through "Insert" to the group and the type.
  std::vector<std::string> InsertSteps(const std::string& point, const std::string& group, const std::string& type,
                                       int view_type) {
    ui::menu insert;
    CRavelcordAppBase::BuildInsertMenu(insert, CContainer::kFirstInsertIndexCommand, view_type);
    const ui::menu* inner = PopupOf(insert, group);
    EXPECT_NE(inner, nullptr) << group;
    std::vector<std::string> steps = {"--right-click", point};
    Choose(steps, kDownsToLockLayout, "--key");
    steps.insert(steps.end(), {"--right-click", point});
    for (int i = 0; i < kDownsToInsert; ++i) steps.insert(steps.end(), {"--key", kDown});
    // Right opens a submenu with its first entry lit.
    steps.insert(steps.end(), {"--key", kRight});
    for (int i = Downs(insert, group); i > 0; --i) steps.insert(steps.end(), {"--key", kDown});
    steps.insert(steps.end(), {"--key", kRight});
    for (int i = inner ? Downs(*inner, type) : 0; i > 0; --i) steps.insert(steps.end(), {"--key", kDown});
    return steps;
  }

  run_result Rvpanel(const std::string& plugin, std::vector<std::string> steps, const std::string& png) {
    std::vector<std::string> args = {"--plugin", plugin};
    args.insert(args.end(), steps.begin(), steps.end());
    args.insert(args.end(), {"--png", folder.file(png)});
    return host_runner::run(RV_PANEL_PATH, args, folder);
  }

  // The patch rvpanel saved, as the plug-in reads it (the writer holds the registry): its root
  // and the main container in it, null when it cannot be read.
  struct saved_patch {
    // The tree links to its reader: the root goes first.
    std::unique_ptr<CRavelcordDocBase> reader = std::make_unique<CRavelcordDocBase>(nullptr);
    std::unique_ptr<CContainer> root;
    const CContainer* main = nullptr;
  };
  saved_patch Saved() const {
    saved_patch saved;
    CDiskFile file;
    if (!file.Open(folder.file("saved.dat"), CDiskFile::OpenMode::read)) return saved;
    CContainer* root = nullptr;
    CArchive ar(file, CArchive::load);
    if (!saved.reader->LoadArchive(ar, root, true)) return saved;
    saved.root.reset(root);
    for (const auto& child : root->GetChildren())
      if (auto* main = dynamic_cast<const CContainer*>(child.get()); main && !saved.main) saved.main = main;
    return saved;
  }
  // The modules of the type in the container.
  static std::vector<CUG*> ModulesOf(const CContainer& container, const std::string& type) {
    std::vector<CUG*> found;
    for (const auto& child : container.GetChildren())
      if (auto* module = dynamic_cast<CUG*>(child.get());
          module && module->GetModuleType() && module->GetModuleType()->GetStoredName() == type)
        found.push_back(module);
    return found;
  }

  fixture::PatchWriter patch;
  host_runner::temp_folder folder;
};

}  // namespace

TEST_F(PanelInsert, ASliderInsertedFromTheMenuStandsWhereTheMenuWasOpenedAndIsSavedThere) {
  const std::string plugin = InstallShaper("Insert.so");
  std::vector<std::string> steps = InsertSteps("70,70", "Controls", "Slider", kViewPanel);
  steps.insert(steps.end(),
               {"--shot", folder.file("submenu.png"), "--key", kEnter, "--save-patch", folder.file("saved.dat")});
  const run_result r = Rvpanel(plugin, steps, "inserted.png");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Before the choice, "Insert", "Controls" and "Slider" were lit, each in a menu of its own.
  ui::canvas open_menu;
  std::string error;
  ASSERT_TRUE(ui::read_png(folder.file("submenu.png"), open_menu, error)) << error;
  int lit = 0;
  for (int32_t y = 0; y < open_menu.height(); ++y)
    for (int32_t x = 0; x < open_menu.width(); ++x)
      lit += (open_menu.pixel(x, y) & 0xffffffu) == (ui::popup_menu::kHighlightColour & 0xffffffu) ? 1 : 0;
  EXPECT_GT(lit, 3 * 80 * 12);

  const saved_patch saved = Saved();
  ASSERT_NE(saved.main, nullptr);
  const CContainer* main = saved.main;
  const std::vector<CUG*> sliders = ModulesOf(*main, "Slider");
  ASSERT_EQ(sliders.size(), 1u);
  EXPECT_EQ(sliders[0]->GetRect(kViewPanel).left, 70);
  EXPECT_EQ(sliders[0]->GetRect(kViewPanel).top, 70);
  EXPECT_EQ(ModulesOf(*main, "WaveShaper").size(), 1u);
}

TEST_F(PanelInsert, PasteFromAModulesMenuLandsWhereThatMenuWasOpened) {
  const std::string plugin = InstallShaper("Paste.so");
  std::vector<std::string> steps = {"--right-click", "70,70"};
  Choose(steps, kDownsToLockLayout, "--key");
  steps.insert(steps.end(), {"--right-click", "70,70"});
  Choose(steps, kDownsToCopy, "--key");
  steps.insert(steps.end(), {"--right-click", "100,90"});
  Choose(steps, kDownsToPaste, "--key");
  steps.insert(steps.end(), {"--save-patch", folder.file("saved.dat")});
  const run_result r = Rvpanel(plugin, steps, "pasted.png");
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  const saved_patch saved = Saved();
  ASSERT_NE(saved.main, nullptr);
  const CContainer* main = saved.main;
  std::set<std::pair<int32_t, int32_t>> corners;
  for (CUG* shaper : ModulesOf(*main, "WaveShaper"))
    corners.insert({shaper->GetRect(kViewPanel).left, shaper->GetRect(kViewPanel).top});
  EXPECT_EQ(corners, (std::set<std::pair<int32_t, int32_t>>{{20, 20}, {100, 90}}));
}

TEST_F(PanelInsert, PrefabOfTheStructureViewMergesTheChosenFileInAtThePoint) {
  // The prefab: a VCA in a container, both with the corner at 10,10. Its root's own IO module
  // stays out, as no IO module is copied.
  fixture::PatchWriter prefab;
  prefab.root().GetIOModule()->Delete();
  prefab.main().SetRect(kViewStructure, {10, 10, 20, 20});
  prefab.add("VCA")->SetRect(kViewStructure, {10, 10, 20, 20});
  fixture::write_file(folder.file("Part.rv1"), prefab.bytes());
  const std::string plugin = InstallShaper("Prefab.so");

  // Twice, through "Insert" -> "Prefab..." and the file dialog, at two points of the shaper's box.
  ui::menu insert;
  CRavelcordAppBase::BuildInsertMenu(insert, CContainer::kFirstInsertIndexCommand, kViewStructure);
  std::vector<std::string> steps = {"--structure", "--right-click", "60,66"};
  Choose(steps, kDownsToLockLayout, "--key");
  for (const char* point : {"60,66", "90,70"}) {
    steps.insert(steps.end(), {"--right-click", point});
    for (int i = 0; i < kDownsToInsert; ++i) steps.insert(steps.end(), {"--key", kDown});
    steps.insert(steps.end(), {"--key", kRight});
    for (int i = Downs(insert, "Prefab..."); i > 0; --i) steps.insert(steps.end(), {"--key", kDown});
    steps.insert(steps.end(), {"--key", kEnter, "--type", folder.file("Part.rv1"), "--key", kEnter});
  }
  steps.insert(steps.end(), {"--save-patch", folder.file("saved.dat")});
  const run_result r = Rvpanel(plugin, steps, "prefab.png");
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  const saved_patch saved = Saved();
  ASSERT_NE(saved.main, nullptr);
  const CContainer* main = saved.main;
  std::vector<CContainer*> parts;
  for (const auto& child : main->GetChildren())
    if (auto* part = dynamic_cast<CContainer*>(child.get())) parts.push_back(part);
  ASSERT_EQ(parts.size(), 2u);
  for (CContainer* part : parts) EXPECT_EQ(ModulesOf(*part, "VCA").size(), 1u);
  // The prefabs lie as far apart as the two points, which the view's default place would not.
  EXPECT_EQ(std::abs(parts[0]->GetRect(kViewStructure).left - parts[1]->GetRect(kViewStructure).left), 30);
  EXPECT_EQ(std::abs(parts[0]->GetRect(kViewStructure).top - parts[1]->GetRect(kViewStructure).top), 4);
}

TEST_F(PanelInsert, InTheHostsEditorTheInsertedModuleShowsAtThePoint) {
  REQUIRE_X_SERVER();
  const std::string plugin = InstallShaper("Editor.so");
  // The same steps in the test host's form, ending with the type chosen or every menu closed.
  const auto Shot = [&](const std::vector<const char*>& last_keys, const std::string& png) {
    const std::vector<std::string> steps = InsertSteps("70,110", "Controls", "Slider", kViewPanel);
    std::vector<std::string> args = {"--plugin",     plugin,           "--editor",           "--idle", "100",
                                     "--screenshot", folder.file(png), "--idle-before-shot", "2"};
    for (size_t i = 0; i + 1 < steps.size(); i += 2)
      args.insert(args.end(), {"--mouse", (steps[i] == "--right-click" ? "right:" : "key:") + steps[i + 1]});
    for (const char* key : last_keys) args.insert(args.end(), {"--mouse", std::string("key:") + key});
    const run_result r = host_runner::run_host(args, folder);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    ui::canvas picture;
    std::string error;
    EXPECT_TRUE(ui::read_png(folder.file(png), picture, error)) << error;
    return picture;
  };
  const ui::canvas closed = Shot({kEscape, kEscape, kEscape}, "closed.png");
  const ui::canvas inserted = Shot({kEnter}, "inserted.png");
  ASSERT_EQ(closed.width(), inserted.width());
  ASSERT_GT(closed.height(), 100);
  // A new control goes behind those already there: the slider shows below the shaper, under
  // the point, and nothing changes left of it or above it.
  const auto changed = [&](ui::rect r) {
    int count = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x) count += closed.pixel(x, y) != inserted.pixel(x, y) ? 1 : 0;
    return count;
  };
  EXPECT_GT(changed({70, 122, 110, 150}), 40);
  EXPECT_EQ(changed({0, 140, 66, 250}), 0);
  EXPECT_EQ(changed({130, 40, 300, 108}), 0);
}

}  // namespace panel_insert_test
