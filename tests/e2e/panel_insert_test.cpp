// The insert menu, prefabs and paste through the built plug-in: with the layout unlocked from a
// module's menu, "Insert" -> a group -> a module type puts the module where the menu was opened
// (off screen in rvpanel, whose saved patch keeps it there, and in the editor of the test host);
// "Prefab..." of the structure view merges the patch file chosen in the file dialog in at the
// point, and "Paste" of a module's menu lands at the point too. Every type of both menus inserts;
// a prefab that cannot be read is refused with a message, and the libraries it carries stay unwritten.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/container.h"
#include "core/doc_ob.h"
#include "core/document.h"
#include "core/module_database.h"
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
using ::testing::HasSubstr;
using ::testing::Not;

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

  // The structure view, its layout unlocked from the shaper's menu.
  static std::vector<std::string> UnlockedStructure() {
    std::vector<std::string> steps = {"--structure", "--right-click", "60,66"};
    Choose(steps, kDownsToLockLayout, "--key");
    return steps;
  }
  // "Insert" -> "Prefab..." of the structure view from the menu opened at the point, and the
  // file's name typed into the dialog and confirmed.
  static void InsertPrefab(std::vector<std::string>& steps, const std::string& point, const std::string& file) {
    ui::menu insert;
    CRavelcordAppBase::BuildInsertMenu(insert, CContainer::kFirstInsertIndexCommand, kViewStructure);
    steps.insert(steps.end(), {"--right-click", point});
    for (int i = 0; i < kDownsToInsert; ++i) steps.insert(steps.end(), {"--key", kDown});
    steps.insert(steps.end(), {"--key", kRight});
    for (int i = Downs(insert, "Prefab..."); i > 0; --i) steps.insert(steps.end(), {"--key", kDown});
    steps.insert(steps.end(), {"--key", kEnter, "--type", file, "--key", kEnter});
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
    // The scope outlives the archive, as the plug-in's readers hold it.
    CDocOb::ReadScope scope(CDocOb::kCurrentFileVersion);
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
  std::vector<std::string> steps = UnlockedStructure();
  for (const char* point : {"60,66", "90,70"}) InsertPrefab(steps, point, folder.file("Part.rv1"));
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

TEST_F(PanelInsert, APrefabThatCannotBeReadIsRefusedWithAMessageAndInsertsNothing) {
  // A prefab of some size, the demo synth, cut where its modules and wires are half read.
  fixture::PatchWriter prefab;
  prefab.root().GetIOModule()->Delete();
  fixture::build_demo_synth(prefab);
  const std::vector<uint8_t> whole = prefab.bytes();
  ASSERT_GT(whole.size(), 3000u);
  for (const size_t cut : {1500, 3000})
    fixture::write_file(folder.file("cut" + std::to_string(cut) + ".rv1"),
                        {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)});
  ASSERT_EQ(::mkfifo(folder.file("pipe.rv1").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", folder.path() / "device.rv1");
  const std::string plugin = InstallShaper("Refused.so");
  const size_t children = patch.main().GetChildren().size();

  const std::string damaged = "The patch could not be read: its data is damaged or incomplete.";
  struct refusal {
    const char* name;
    std::string file;
    std::string said;
  };
  const refusal cases[] = {
      {"cut at 1,500 bytes", folder.file("cut1500.rv1"), damaged},
      {"cut at 3,000 bytes", folder.file("cut3000.rv1"), damaged},
      {"a FIFO", folder.file("pipe.rv1"), ": it is no regular file (a pipe or a device)."},
      {"a device", folder.file("device.rv1"), ": it is no regular file (a pipe or a device)."},
      {"a missing file", folder.file("missing.rv1"), ": there is no such file."},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> steps = UnlockedStructure();
    InsertPrefab(steps, "60,66", c.file);
    steps.insert(steps.end(), {"--save-patch", folder.file("saved.dat")});
    const run_result r = Rvpanel(plugin, steps, "refused.png");
    EXPECT_EQ(r.status, 0) << "signal " << r.signal << "\n" << r.err;
    if (r.status != 0) continue;
    const std::string said = c.said == damaged ? c.said : "Can't insert " + c.file + c.said;
    EXPECT_THAT(r.err, HasSubstr("Ravelcord: " + said));
    const saved_patch saved = Saved();
    ASSERT_NE(saved.main, nullptr);
    EXPECT_EQ(saved.main->GetChildren().size(), children);
  }
}

TEST_F(PanelInsert, ARefusedPrefabLeavesTheLibraryItCarriesUnwrittenAndUnloaded) {
  namespace fs = std::filesystem;
  const fs::path copy = folder.path() / "Carried" / fs::path(RV_TEST_RVP_PATH).filename();
  // An RV Gain in a container, the prefab carrying its library; with the root's IO module kept,
  // the prefab is refused as a copy of it would be.
  std::string gain_type;
  const auto carrying = [&](bool with_io_module) {
    fixture::PatchWriter prefab;
    if (!with_io_module) prefab.root().GetIOModule()->Delete();
    gain_type = fixture::add_module_plugin(prefab, RV_TEST_RVP_PATH)->GetModuleType()->GetStoredName();
    return prefab.bytes();
  };
  std::vector<uint8_t> cut = carrying(false);
  const std::vector<uint8_t> whole = cut;
  // Short of the end: past the carried files, in the modules.
  cut.resize(cut.size() - 20);
  fixture::write_file(folder.file("cut.rv1"), cut);
  fixture::write_file(folder.file("io.rv1"), carrying(true));
  fixture::write_file(folder.file("whole.rv1"), whole);
  const std::string plugin = InstallShaper("Carried.so");

  struct insert_case {
    const char* name;
    const char* file;
    const char* said;
    bool inserted;
  };
  // The file that goes in last: its library is written then, and stays.
  const insert_case cases[] = {
      {"damaged", "cut.rv1", "The patch could not be read: its data is damaged or incomplete.", false},
      {"an IO module among its modules", "io.rv1", "Can't Copy (or Cut) an 'IO Module'", false},
      {"whole", "whole.rv1", nullptr, true},
  };
  for (const insert_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> steps = UnlockedStructure();
    InsertPrefab(steps, "60,66", folder.file(c.file));
    steps.insert(steps.end(), {"--save-patch", folder.file("saved.dat")});
    const run_result r = Rvpanel(plugin, steps, "carried.png");
    ASSERT_EQ(r.status, 0) << "signal " << r.signal << "\n" << r.err;
    if (c.said) {
      EXPECT_THAT(r.err, HasSubstr(std::string("Ravelcord: ") + c.said));
    }
    EXPECT_EQ(fs::exists(copy), c.inserted) << r.err;
    // The module of the library stands in nowhere: it is refused whole, or it plays.
    EXPECT_THAT(r.err, Not(HasSubstr("Can't load RV Plugin")));
    const saved_patch saved = Saved();
    ASSERT_NE(saved.main, nullptr);
    std::vector<CUG*> gains;
    for (const auto& child : saved.main->GetChildren()) {
      if (auto* part = dynamic_cast<const CContainer*>(child.get()))
        for (CUG* gain : ModulesOf(*part, gain_type)) gains.push_back(gain);
    }
    EXPECT_EQ(gains.size(), c.inserted ? 1u : 0u);
  }
}

TEST_F(PanelInsert, EveryTypeOfBothInsertMenusInsertsDrawsSavesAndLoadsBack) {
  const std::string plugin = InstallShaper("Every.so");
  struct menu_entry {
    std::vector<int> downs;  // at each level, the last one chooses
    std::string type;
  };
  // The types of a view's insert menu, each with the keys that reach it.
  const auto entries_of = [](int view_type) {
    ui::menu insert;
    CRavelcordAppBase::BuildInsertMenu(insert, CContainer::kFirstInsertIndexCommand, view_type);
    const module_database* registry = module_database::instance();
    std::vector<menu_entry> found;
    std::function<void(const ui::menu&, std::vector<int>)> walk = [&](const ui::menu& menu,
                                                                      std::vector<int> path) {
      for (const ui::menu_item& item : menu.items()) {
        std::vector<int> here = path;
        here.push_back(Downs(menu, item.text));
        if (item.is_popup()) walk(*item.popup, here);
        else if (item.text != "Prefab...")
          found.push_back(
              {here, registry->at_index(item.command - CContainer::kFirstInsertIndexCommand)->GetStoredName()});
      }
    };
    walk(insert, {});
    return found;
  };
  struct view_case {
    const char* name;
    int view_type;
    bool structure;
    ui::point at;      // on the shaper's bottom right corner in the picture
    ui::point corner;  // the view's top left in the picture
    size_t types;
  };
  const view_case views[] = {
      {"the panel", kViewPanel, false, {116, 116}, {0, 0}, 18},
      {"the structure view", kViewStructure, true, {136, 200}, {20, 40}, 76},
  };
  for (const view_case& v : views) {
    SCOPED_TRACE(v.name);
    const std::vector<menu_entry> entries = entries_of(v.view_type);
    EXPECT_EQ(entries.size(), v.types);
    for (const menu_entry& entry : entries) {
      SCOPED_TRACE(entry.type);
      const std::string point = std::to_string(v.at.x) + "," + std::to_string(v.at.y);
      std::vector<std::string> steps;
      if (v.structure) steps.push_back("--structure");
      steps.insert(steps.end(), {"--right-click", point});
      Choose(steps, kDownsToLockLayout, "--key");
      // The picture before, its menus closed again.
      steps.insert(steps.end(), {"--right-click", point, "--key", kEscape, "--shot", folder.file("before.png")});
      steps.insert(steps.end(), {"--right-click", point});
      for (int i = 0; i < kDownsToInsert; ++i) steps.insert(steps.end(), {"--key", kDown});
      for (const int downs : entry.downs) {
        steps.insert(steps.end(), {"--key", kRight});
        for (int i = downs; i > 0; --i) steps.insert(steps.end(), {"--key", kDown});
      }
      steps.insert(steps.end(), {"--key", kEnter, "--save-patch", folder.file("saved.dat")});
      const run_result r = Rvpanel(plugin, steps, "after.png");
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      if (r.status != 0) continue;

      // Saved and read back: the object of the type, at the point in the view it came from.
      const saved_patch saved = Saved();
      ASSERT_NE(saved.main, nullptr);
      CDocOb* inserted = nullptr;
      CDocOb* shaper = nullptr;
      for (const auto& child : saved.main->GetChildren()) {
        const std::string type = child->GetModuleType() ? child->GetModuleType()->GetStoredName() : "";
        if (type == "WaveShaper" && !shaper) shaper = child.get();
        else if (type == entry.type) inserted = child.get();
      }
      EXPECT_NE(inserted, nullptr) << r.err;
      if (!inserted || !shaper) continue;
      const doc_rect placed = inserted->GetRect(v.view_type);
      const doc_rect below = shaper->GetRect(v.view_type);
      EXPECT_EQ(placed.left, v.at.x - v.corner.x);
      EXPECT_EQ(placed.top, v.at.y - v.corner.y);
      // Drawn: pixels changed where the object lies and the shaper does not.
      const int32_t dx = v.corner.x, dy = v.corner.y;
      ui::canvas before, after;
      std::string error;
      ASSERT_TRUE(ui::read_png(folder.file("before.png"), before, error)) << error;
      ASSERT_TRUE(ui::read_png(folder.file("after.png"), after, error)) << error;
      int changed = 0;
      for (int32_t y = std::max(placed.top + dy, 0); y < std::min(placed.bottom + dy, after.height()); ++y)
        for (int32_t x = std::max(placed.left + dx, 0); x < std::min(placed.right + dx, after.width()); ++x) {
          const bool on_shaper =
              x >= below.left + dx && x < below.right + dx && y >= below.top + dy && y < below.bottom + dy;
          if (!on_shaper && before.pixel(x, y) != after.pixel(x, y)) ++changed;
        }
      EXPECT_GT(changed, 20) << "shaper " << below.left << "," << below.top << " to " << below.right << ","
                             << below.bottom << " placed at " << placed.left << "," << placed.top << " to "
                             << placed.right << "," << placed.bottom;
    }
  }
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
