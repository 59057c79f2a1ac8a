// The "FILE" menu's program and bank commands on the effect's own panel: the file is named in
// the panel's file dialog with the keys, written from the main container's program memory, and
// read back into it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controls/control.h"
#include "core/container.h"
#include "core/cug_with_patches.h"
#include "gui/control_mapper.h"
#include "gui/panel_view_window.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/file_dialog.h"
#include "tests/effect/effect_loader.h"
#include "tests/support/effect_driver.h"
#include "tests/support/patch_writer.h"
#include "vst/rv_panel.h"
#include "vst/rv_vst.h"

namespace program_file_test {

namespace {

constexpr audioMasterCallback host = effect_driver::quiet_host;

class ProgramFile : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::PatchWriter patch;
    auto* level = static_cast<CControl*>(patch.add("Slider"));
    patch.expose(level, "Signal Out");
    level->SetTitle("Level");
    effect = effect_loader::create_with_patch(patch.bytes(), host);
    ASSERT_NE(effect, nullptr);
    vst = static_cast<RvVst*>(static_cast<AudioEffect*>(effect->object));
    folder = std::filesystem::temp_directory_path() / ("program_file_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    std::filesystem::remove_all(folder);
  }

  // The command from the menu, and the file named in the dialog that it opens over the panel.
  void Run(RvPanel& panel, control_mapper_bmc_menu& menu, int command, const std::string& file) {
    menu.on_command(kViewPanel, command);
    ASSERT_EQ(panel.open_frames().size(), 1u);
    ui::window_tree& tree = panel.tree();
    for (char c : file) tree.character(static_cast<uint8_t>(c));
    tree.key(ui::keys::kReturn, true);
    EXPECT_TRUE(panel.open_frames().empty());
  }
  float Level() { return effect->getParameter(effect, 0); }

  AEffect* effect = nullptr;
  RvVst* vst = nullptr;
  std::filesystem::path folder;
};

TEST_F(ProgramFile, AProgramAndABankSavedFromThePanelLoadBackIntoTheMainContainer) {
  RvPanel panel(vst->GetApp());
  panel.open();
  CContainer* main = vst->GetMainContainer();
  control_mapper_bmc_menu menu(control_mapper_bmc_menu::kBankMenu, main);
  menu.SetOwner(panel.view());

  effect->setParameter(effect, 0, 0.25f);
  const float saved = Level();
  const std::string program = (folder / "take.fxp").string();
  ASSERT_NO_FATAL_FAILURE(Run(panel, menu, kCommandSaveProgram, program));
  ASSERT_TRUE(std::filesystem::exists(program));
  effect->setParameter(effect, 0, 0.75f);
  ASSERT_NE(Level(), saved);
  ASSERT_NO_FATAL_FAILURE(Run(panel, menu, kCommandLoadProgram, program));
  EXPECT_EQ(Level(), saved);

  // A bank: the name typed without its extension gets it.
  ASSERT_NO_FATAL_FAILURE(Run(panel, menu, kCommandSaveBank, (folder / "all").string()));
  ASSERT_TRUE(std::filesystem::exists(folder / "all.fxb"));
  effect->setParameter(effect, 0, 0.5f);
  ASSERT_NO_FATAL_FAILURE(Run(panel, menu, kCommandLoadBank, (folder / "all.fxb").string()));
  EXPECT_EQ(Level(), saved);
  panel.close();
}

}  // namespace

}  // namespace program_file_test
