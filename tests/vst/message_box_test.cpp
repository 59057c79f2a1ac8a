// The panel's message boxes: the texts an instance shows come up over its open panel one box at a
// time, each with its text and "OK", inside the panel however small it is; what came before the
// panel opened shows when it opens.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/module_database.h"
#include "gui/message_dialog.h"
#include "platform/os/message_service.h"
#include "platform/os/module_path.h"
#include "platform/ui/common_controls.h"
#include "tests/support/patch_writer.h"
#include "vst/app_vst.h"
#include "vst/rv_panel.h"

namespace message_box_test {

namespace {

class MessageBox : public ::testing::Test {
 protected:
  void load(int32_t width, int32_t height) { load_into(app, width, height); }
  void load_into(CRavelcordAppVST& into, int32_t width, int32_t height) {
    folder = std::filesystem::temp_directory_path() / ("rv-message-box-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    fixture::PatchWriter patch;
    patch.header.panel_width = width;
    patch.header.panel_height = height;
    const std::string plugin = (folder / "Messages.so").string();
    patch.write_data_file_for(plugin);
    ASSERT_TRUE(into.LoadDocument(plugin));
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // The text of the box on show, "" when there is none.
  static std::string shown_text(const RvPanel& panel) {
    ui::frame_window* frame = panel.message_frame();
    if (frame == nullptr) return "";
    auto* dialog = dynamic_cast<message_dialog*>(frame->client_handler());
    if (dialog == nullptr) return "?";
    std::string text;
    for (const std::string& line : dialog->shown_lines()) text += (text.empty() ? "" : "\n") + line;
    return text;
  }

  // The documents' module types belong to the registry: a use of it outlives the apps below,
  // which keep their documents after the patch writer that read them has gone.
  struct registry_use {
    registry_use() { module_database::acquire(os::own_library_path()); }
    ~registry_use() { module_database::release(); }
  } registry;
  std::filesystem::path folder;
  CRavelcordAppVST app;
};

}  // namespace

TEST_F(MessageBox, TextsShowOneBoxAtATimeInOrderAndOnlyOnceWhileTheyWait) {
  load(480, 320);
  RvPanel panel(app);
  panel.show_message_box("before the panel opened");
  EXPECT_EQ(panel.message_frame(), nullptr);
  panel.open();
  EXPECT_EQ(shown_text(panel), "before the panel opened");
  for (const char* text : {"second", "third", "second", "before the panel opened"}) panel.show_message_box(text);
  EXPECT_EQ(panel.open_frames().size(), 1u);
  EXPECT_EQ(panel.waiting_messages(), 2u);

  // Return is the box's OK; the next text comes up in its place, and the last OK leaves none.
  std::vector<std::string> seen;
  while (panel.message_frame() != nullptr) {
    seen.push_back(shown_text(panel));
    EXPECT_EQ(panel.message_frame()->title(), "Ravelcord");
    panel.tree().key(ui::keys::kReturn, true);
    ui::canvas picture(panel.width(), panel.height());
    panel.paint_all(picture);
    EXPECT_LE(panel.open_frames().size(), 1u);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"before the panel opened", "second", "third"}));
  EXPECT_TRUE(panel.open_frames().empty());
}

TEST_F(MessageBox, ABurstWaitsUpToItsBoundAndWhatWaitsOutlivesAClose) {
  load(480, 320);
  RvPanel panel(app);
  panel.open();
  for (size_t i = 0; i < RvPanel::kMostWaitingMessages + 10; ++i)
    panel.show_message_box("text " + std::to_string(i));
  EXPECT_EQ(shown_text(panel), "text 0");
  EXPECT_EQ(panel.waiting_messages(), RvPanel::kMostWaitingMessages);
  panel.close();
  EXPECT_EQ(panel.message_frame(), nullptr);
  panel.open();
  EXPECT_EQ(shown_text(panel), "text 1");
  EXPECT_EQ(panel.open_frames().size(), 1u);
}

// A long text on a small panel: the box stays inside the panel, its lines wrapped to the box, and
// "OK" inside it too.
TEST_F(MessageBox, ALongTextsBoxStaysInsideASmallPanel) {
  for (const auto& [width, height] : {std::pair{480, 320}, {200, 120}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    CRavelcordAppVST small;
    load_into(small, width, height);
    RvPanel panel(small);
    panel.open();
    const std::string text =
        "Can't load file: A Rather Long SoundFont Name.sf2 (the file cannot be found) and more "
        "words so that it wraps";
    panel.show_message_box(text);
    ui::frame_window* frame = panel.message_frame();
    ASSERT_NE(frame, nullptr);
    const ui::rect outer = frame->get_window()->get_rect();
    EXPECT_GE(outer.left, 0);
    EXPECT_GE(outer.top, 0);
    EXPECT_LE(outer.right, width);
    EXPECT_LE(outer.bottom, height);
    auto* dialog = dynamic_cast<message_dialog*>(frame->client_handler());
    ASSERT_NE(dialog, nullptr);
    EXPECT_GT(dialog->shown_lines().size(), 1u);
    const ui::rect client = frame->client()->client_rect();
    for (const std::string& line : dialog->shown_lines())
      EXPECT_LE(ui::measure_text(ui::popup_font(), line).width, client.width()) << line;
    ui::window* ok = frame->client()->children().front();
    EXPECT_GE(ok->get_rect().left, 0);
    EXPECT_LE(ok->get_rect().right, client.width());
    EXPECT_LE(ok->get_rect().bottom, client.height());
    EXPECT_EQ(dialog->ok_button().caption(), "OK");
  }
}

}  // namespace message_box_test
