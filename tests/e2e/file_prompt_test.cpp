// The panel's file prompt in the built plug-in: a "Text Entry" that names the file of an "Audio
// In" opens the open dialog from its browse button, off screen (rvpanel) and in the editor on a
// private X server (the test host's scripted keys and clicks), and the file chosen there reaches
// the player; the program strip's "FILE" menu saves a program through it that loads back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controls/control.h"
#include "core/plug.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/png_file.h"
#include "tests/e2e/host_runner.h"
#include "tests/e2e/skin_faces.h"
#include "tests/e2e/x_server.h"
#include "tests/support/patch_writer.h"
#include "tests/support/riff_writer.h"

namespace file_prompt_test {

namespace {

using host_runner::run_result;
using host_runner::temp_folder;

constexpr int32_t kPanelWidth = 449;
constexpr int32_t kPanelHeight = 240;
// Where the test host puts the patch's files: the plug-in's folder, then its name.
constexpr const char* kPlugin = "Pick.so";

class FilePrompt : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder.file("Pick"));
    // Two files the player can play: a level of a quarter and one of a half, 8000 frames each.
    using namespace riff_writer;
    for (const auto& [name, level] : {std::pair{"quarter.wav", 8192}, std::pair{"half.wav", 16384}}) {
      const int code = level;  // clang 14 cannot capture a structured binding in a lambda
      fixture::write_file(folder.file(std::string("Pick/") + name),
                          wave_file(fmt_chunk(1, 1, 44100, 16),
                                    pcm16(8000, 1, [code](size_t, int) { return static_cast<int16_t>(code); })));
    }
    patch.header.panel_width = kPanelWidth;
    patch.header.panel_height = kPanelHeight;
    auto* entry = static_cast<CControl*>(patch.add("Text Entry"));
    entry->SetRect(kViewPanel, {20, 20, 200, 44});
    CUG* player = patch.add("Audio In");
    patch.wire(entry, "Text Out", player, "File Name");
    entry->FillAllPrograms("quarter.wav");
    fixture::plug_or_throw(player, "Mode")->SetValueText("0");
    player->SetRect(kViewPanel, {380, 200, 390, 210});
    patch.expose(player, "Left Out");
    plugin = host_runner::install_patch(folder, kPlugin, patch);
  }

  ui::canvas Render(const std::vector<std::string>& steps) {
    return skin_faces::panel_picture(plugin, steps, folder, "panel-" + std::to_string(++runs) + ".png", last);
  }

  fixture::PatchWriter patch;
  temp_folder folder;
  std::string plugin;
  run_result last;
  int runs = 0;
};

// The pixels of r (right and bottom exclusive) of that colour.
int CountOf(const ui::canvas& picture, ui::rect r, ui::colour c) {
  int count = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) count += picture.pixel(x, y) == c ? 1 : 0;
  return count;
}

// The dialog's frame, centred over the panel.
ui::rect DialogFrame() {
  const ui::size outer = ui::frame_window::outer_size(ui::file_dialog::kClientSize);
  const int32_t left = (kPanelWidth - outer.width) / 2;
  const int32_t top = (kPanelHeight - outer.height) / 2;
  return {left, top, left + outer.width, top + outer.height};
}

// A point of the dialog's client area on the panel.
std::string InDialog(int32_t x, int32_t y) {
  const ui::rect frame = DialogFrame();
  return std::to_string(frame.left + ui::frame_window::kBorder + x) + "," +
         std::to_string(frame.top + ui::frame_window::kBorder + ui::frame_window::kCaptionHeight + y);
}

// The browse button beside the entry's field, below the entry's title strip.
std::string Browse() { return "186," + std::to_string(29 + skin_faces::title_height()); }

TEST_F(FilePrompt, TheBrowseButtonOpensTheDialogOverThePanelAndTheFileTypedThereShowsInTheEntry) {
  const ui::canvas before = Render({});
  const ui::canvas open = Render({"--click", Browse()});
  const ui::rect frame = DialogFrame();
  const ui::rect caption{frame.left + 1, frame.top + 1, frame.right - 1,
                         frame.top + 1 + ui::frame_window::kCaptionHeight};
  EXPECT_GT(CountOf(open, caption, ui::frame_window::kCaptionColour), caption.width() * caption.height() / 2);
  EXPECT_EQ(CountOf(before, caption, ui::frame_window::kCaptionColour), 0);

  // The name field has the focus with its text selected: what is typed replaces it, and Return
  // confirms. The dialog goes and the entry shows the file's path.
  const ui::canvas chosen =
      Render({"--click", Browse(), "--type", folder.file("Pick/half.wav"), "--key", "0xff0d"});
  EXPECT_EQ(CountOf(chosen, {0, 0, kPanelWidth, kPanelHeight}, ui::frame_window::kCaptionColour), 0);
  const int t = skin_faces::title_height();
  int changed = 0;
  for (int y = 20 + t; y < 40 + t; ++y)
    for (int x = 20; x < 176; ++x) changed += chosen.pixel(x, y) != before.pixel(x, y) ? 1 : 0;
  EXPECT_GT(changed, 20);
  // Escape takes the dialog away with nothing chosen.
  const ui::canvas cancelled = Render({"--click", Browse(), "--type", "other", "--key", "0xff1b"});
  // All as before but the browse button, which has the focus back.
  const ui::rect button{176, 18 + t, 200, 42 + t};
  int differ = 0;
  for (int y = 0; y < kPanelHeight; ++y)
    for (int x = 0; x < kPanelWidth; ++x)
      differ += !ui::contains(button, {x, y}) && cancelled.pixel(x, y) != before.pixel(x, y) ? 1 : 0;
  EXPECT_EQ(differ, 0);
}

class FilePromptInEditor : public FilePrompt {
 protected:
  void SetUp() override {
    REQUIRE_X_SERVER();
    FilePrompt::SetUp();
  }

  // What the editor's run printed and wrote to standard error after it took the steps and
  // rendered with the editor open.
  run_result Edit(const std::vector<std::string>& steps) {
    std::vector<std::string> args = {"--plugin",           plugin,     "--editor", "--idle",     "100",
                                     "--render-in-editor", "--length", "441",      "--print-end"};
    for (const std::string& step : steps) args.insert(args.end(), {"--mouse", step});
    run_result r = host_runner::run_host(args, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }
};

// The entry's text as the host reads it after the run.
std::string FileNameShown(const run_result& r) {
  const std::vector<host_runner::parameter_line> lines = host_runner::parameter_lines(r.out);
  return lines.empty() ? "(none)" : lines.back().display;
}

TEST_F(FilePromptInEditor, AFileChosenWithTheKeysOrTheMouseReachesThePlayersFileName) {
  EXPECT_EQ(FileNameShown(Edit({})), "quarter.wav");
  const std::vector<std::string> browse = {"press:" + Browse(), "release:" + Browse()};
  const auto with = [&](std::vector<std::string> steps) {
    steps.insert(steps.begin(), browse.begin(), browse.end());
    return steps;
  };
  // The dialog opens in the type's folder beside the plug-in, where the player looks: the name
  // typed there, with the extension added, comes back short.
  EXPECT_EQ(FileNameShown(Edit(with({"key:0x68", "key:0x61", "key:0x6c", "key:0x66", "key:0xff0d"}))), "half.wav");
  // The list there: "[..]", "half.wav", "quarter.wav"; a double click on the second row.
  const std::string row = InDialog(60, 23 + ui::file_dialog::kRowHeight + ui::file_dialog::kRowHeight / 2);
  EXPECT_EQ(FileNameShown(Edit(with({"press:" + row, "release:" + row, "press:" + row, "release:" + row}))),
            "half.wav");
  // Cancel, and the close box, leave the name as it was.
  const std::string cancel = InDialog(ui::file_dialog::kClientSize.width - 30, 160);
  EXPECT_EQ(FileNameShown(Edit(with({"key:0x68", "press:" + cancel, "release:" + cancel}))), "quarter.wav");
  const ui::rect frame = DialogFrame();
  const std::string close_box = std::to_string(frame.right - 12) + "," + std::to_string(frame.top + 11);
  EXPECT_EQ(FileNameShown(Edit(with({"key:0x68", "press:" + close_box, "release:" + close_box}))), "quarter.wav");
}

// A patch with programs, whose strip above the panel has the "FILE" menu, and a slider the host
// sees as its first parameter.
class ProgramFileInEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_X_SERVER();
    fixture::PatchWriter patch;
    patch.header.panel_width = kPanelWidth;
    patch.header.panel_height = kPanelHeight;
    CUG* select = patch.add("Patch Select");
    ASSERT_TRUE(
        fixture::plug_or_throw(select, "MIDI In")->Connect(patch.main().GetIOModule()->LastBoundaryPlug()));
    auto* level = static_cast<CControl*>(patch.add("Slider"));
    level->SetRect(kViewPanel, {20, 20, 120, 140});
    patch.expose(level, "Signal Out");
    // The bank and program files' folder: the plug-in's name beside it.
    std::filesystem::create_directories(folder.file("Bank"));
    plugin = host_runner::install_patch(folder, "Bank.so", patch);
  }

  // The slider's value after the host set it before the editor opened, the steps ran in the
  // editor and it rendered with the editor open.
  double LevelAfter(const std::string& set_first, const std::vector<std::string>& steps) {
    std::vector<std::string> args = {"--plugin", plugin,   "--param",    "stopped:0:" + set_first,
                                     "--editor", "--idle", "100",        "--render-in-editor",
                                     "--length", "441",    "--print-end"};
    for (const std::string& step : steps) args.insert(args.end(), {"--mouse", step});
    const run_result r = host_runner::run_host(args, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<host_runner::parameter_line> lines = host_runner::parameter_lines(r.out);
    return lines.empty() ? -1 : lines.front().value;
  }
  // "FILE" on the strip, the menu's entry that many Downs from its top, and the name typed in
  // the file dialog that it opens.
  static std::vector<std::string> FileCommand(int downs, const std::string& name) {
    std::vector<std::string> steps = {"press:186,11", "release:186,11"};
    for (int i = 0; i < downs; ++i) steps.push_back("key:0xff54");
    steps.push_back("key:0xff0d");
    for (char c : name) steps.push_back("key:" + std::to_string(static_cast<int>(c)));
    steps.push_back("key:0xff0d");
    return steps;
  }

  temp_folder folder;
  std::string plugin;
};

TEST_F(ProgramFileInEditor, AProgramSavedFromTheFileMenuLoadsBack) {
  // "Save Inst", the fourth entry: the slider at 0.6 goes into take.fxp beside the plug-in.
  EXPECT_NEAR(LevelAfter("0.6", FileCommand(4, "take")), 0.6, 1e-6);
  const std::string saved = folder.file("Bank/take.fxp");
  ASSERT_TRUE(std::filesystem::exists(saved));
  EXPECT_GT(std::filesystem::file_size(saved), 60u);
  // "Load Inst", the third: the slider set to 0.1 comes back to the saved 0.6.
  EXPECT_NEAR(LevelAfter("0.1", FileCommand(3, "take")), 0.6, 1e-6);
  // Cancelled, the load leaves the slider where the host set it.
  std::vector<std::string> cancelled = FileCommand(3, "take");
  cancelled.back() = "key:0xff1b";
  EXPECT_NEAR(LevelAfter("0.1", cancelled), 0.1, 1e-6);
}

}  // namespace

}  // namespace file_prompt_test
