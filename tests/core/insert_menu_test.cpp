// The insert menus the application builds from the module registry: which types and listed files
// each view offers, in which submenus, in what order and with which commands.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/application.h"
#include "core/container.h"
#include "core/module_database.h"
#include "platform/os/message_service.h"
#include "platform/ui/menu.h"

namespace insert_menu_test {

namespace {

constexpr int32_t kBoth = kTypePanelView | kTypeStructureView;

// Inserted in this order: "beta", "Alpha", "gamma" must come out sorted.
const module_type_row kTypes[] = {
    {"Knob", "Controls", 0, 0, nullptr, nullptr, kBoth, ""},
    {"Probe", "Debug", 0, 0, nullptr, nullptr, kBoth, ""},
    {"Old Knob", "Controls", 0, 0, nullptr, nullptr, kBoth | kTypeObsolete, ""},
    {"beta", "Letters", 0, 0, nullptr, nullptr, kBoth, ""},
    {"Alpha", "Letters", 0, 0, nullptr, nullptr, kBoth, ""},
    {"gamma", "Letters", 0, 0, nullptr, nullptr, kBoth, ""},
    {"Echo", "Effects", 0, 0, nullptr, nullptr, kTypePanelView, ""},
    {"Notch", "Sound\\Filters", 0, 0, nullptr, nullptr, kTypeStructureView, ""},
    {"Zither", "Sound", 0, 0, nullptr, nullptr, kTypeStructureView, ""},
    {"Band", "sound\\Filters", 0, 0, nullptr, nullptr, kTypeStructureView, ""},
    {"***", "", 0, 0, nullptr, nullptr, 0, ""},
};

class InsertMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    installed_ = builtin_module_table();
    install_builtin_module_table(kTypes);
    registry_ = module_database::acquire("/tmp/ravelcord.so");
    registry_->register_file({}, "my_organ.dll", "/tmp/my_organ.so");
    registry_->register_file("Controls", "Fader_Bank.rv1", "/tmp/Controls/Fader_Bank.rv1");
    registry_->register_file("Synths", "Bass.rv1", "/tmp/Synths/Bass.rv1");
  }
  void TearDown() override {
    module_database::release();
    install_builtin_module_table(installed_);
  }

  static ui::menu Built(int32_t filter) {
    ui::menu menu;
    CRavelcordAppBase::BuildInsertMenu(menu, CContainer::kFirstInsertIndexCommand, filter);
    return menu;
  }
  // The submenu down the path of popup names, null when one is missing.
  static const ui::menu* Down(const ui::menu& top, const std::vector<std::string>& path) {
    const ui::menu* at = &top;
    for (const std::string& name : path) {
      const ui::menu* next = nullptr;
      for (const ui::menu_item& item : at->items())
        if (item.is_popup() && item.text == name) next = item.popup.get();
      if (!next) return nullptr;
      at = next;
    }
    return at;
  }
  // The items' texts, a popup's with ">" behind it.
  static std::vector<std::string> Texts(const ui::menu& menu) {
    std::vector<std::string> texts;
    for (const ui::menu_item& item : menu.items()) texts.push_back(item.text + (item.is_popup() ? ">" : ""));
    return texts;
  }
  static int32_t CommandOf(const ui::menu& menu, const std::string& text) {
    for (const ui::menu_item& item : menu.items())
      if (item.text == text) return item.command;
    return -1;
  }

  const module_type_row* installed_ = nullptr;
  module_database* registry_ = nullptr;
};

}  // namespace

TEST_F(InsertMenu, EachViewListsItsTypesAndFilesInSortedSubmenusWithPlainItemsFirst) {
  struct listing {
    const char* name;
    int32_t filter;
    std::vector<std::string> path;
    std::vector<std::string> texts;
  };
  const listing cases[] = {
      // No "Prefab...", no files outside "Controls", no structure-only types; never "Debug"
      // nor an obsolete type.
      {"the panel's menu", kTypePanelView, {}, {"Controls>", "Effects>", "Letters>"}},
      {"the structure's menu",
       kTypeStructureView,
       {},
       {"Prefab...", "Controls>", "Letters>", "Sound>", "sound>", "Synths>", "VST Plugins>"}},
      // A listed file under "Controls" shows in both views, its "_" a blank.
      {"controls in the panel", kTypePanelView, {"Controls"}, {"Fader Bank", "Knob"}},
      {"controls in the structure", kTypeStructureView, {"Controls"}, {"Fader Bank", "Knob"}},
      {"sorted without regard to case", kTypePanelView, {"Letters"}, {"Alpha", "beta", "gamma"}},
      {"a library outside any folder", kTypeStructureView, {"VST Plugins"}, {"my organ"}},
      {"a patch file in a folder", kTypeStructureView, {"Synths"}, {"Bass"}},
      // A plain item stays ahead of a nested submenu that sorts before it; popup names match
      // exactly, so "sound" makes a submenu of its own.
      {"plain items ahead of submenus", kTypeStructureView, {"Sound"}, {"Zither", "Filters>"}},
      {"a nested group", kTypeStructureView, {"Sound", "Filters"}, {"Notch"}},
      {"a group differing in case", kTypeStructureView, {"sound", "Filters"}, {"Band"}},
  };
  for (const listing& c : cases) {
    SCOPED_TRACE(c.name);
    const ui::menu menu = Built(c.filter);
    const ui::menu* at = Down(menu, c.path);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(Texts(*at), c.texts);
  }
}

TEST_F(InsertMenu, CommandsAreTheBasePlusTheInsertIndexTheContainerDecodes) {
  const ui::menu structure = Built(kTypeStructureView);
  const int32_t base = CContainer::kFirstInsertIndexCommand;
  const int32_t types = registry_->type_count();
  EXPECT_EQ(CommandOf(*Down(structure, {"Controls"}), "Knob"), base + registry_->find_id_by_name("Knob"));
  EXPECT_EQ(CommandOf(*Down(structure, {"Letters"}), "gamma"), base + registry_->find_id_by_name("gamma"));
  // Files follow the types one index apart, in the order they were listed.
  EXPECT_EQ(CommandOf(*Down(structure, {"VST Plugins"}), "my organ"), base + types + 1);
  EXPECT_EQ(CommandOf(*Down(structure, {"Controls"}), "Fader Bank"), base + types + 2);
  EXPECT_EQ(CommandOf(*Down(structure, {"Synths"}), "Bass"), base + types + 3);
  EXPECT_EQ(CommandOf(*Down(Built(kTypePanelView), {"Controls"}), "Fader Bank"), base + types + 2);
  // "Prefab..." asks for a file to insert at the menu's point; with the other base, at the
  // default place.
  EXPECT_EQ(CommandOf(structure, "Prefab..."), CContainer::kCommandInsertPrefabHere);
  ui::menu other;
  CRavelcordAppBase::BuildInsertMenu(other, CContainer::kDefaultPlaceInsertBase, kTypeStructureView);
  EXPECT_EQ(CommandOf(other, "Prefab..."), CContainer::kCommandInsertPrefab);
}

TEST_F(InsertMenu, FilesPastTheCommandRangeAreLeftOutAndSaidSoOnce) {
  // The files whose commands fit the range after the types' ids, and two more.
  const int32_t room = CContainer::kInsertIndexCount - (registry_->type_count() + 1);
  for (int32_t i = 3; i < room + 2; ++i)
    registry_->register_file("Synths", "Pad_" + std::to_string(i) + ".rv1", "/tmp/Synths/Pad.rv1");
  os::clear_recorded_messages();
  const ui::menu structure = Built(kTypeStructureView);
  const ui::menu* synths = Down(structure, {"Synths"});
  ASSERT_NE(synths, nullptr);
  EXPECT_EQ(CommandOf(*synths, "Pad " + std::to_string(room - 1)), CContainer::kLastInsertIndexCommand);
  EXPECT_EQ(CommandOf(*synths, "Pad " + std::to_string(room)), -1);
  EXPECT_EQ(CommandOf(*synths, "Pad " + std::to_string(room + 1)), -1);
  // Each context menu builds the menu again: the same count is said once.
  Built(kTypeStructureView);
  EXPECT_THAT(os::recorded_messages(),
              ::testing::ElementsAre("The insert menu has room for 1000 entries: 2 listed files are left out, the "
                                     "first of them Pad " +
                                     std::to_string(room) + "."));
}

}  // namespace insert_menu_test
