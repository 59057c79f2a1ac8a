// Module titles and the program strip of the panel through the built plug-in: a control's title
// shows in its font category's colour unless the control leaves it off the panel, the strip above
// a patch with programs shows the default skin's arrows, its right arrow moves the host to the
// next program and its name box shows the name of the program that the panel or the host chose.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "controls/control.h"
#include "core/anim_bitmap.h"
#include "core/plug.h"
#include "core/skin_info.h"
#include "gui/skin_bitmap_io.h"
#include "tests/e2e/host_runner.h"
#include "tests/e2e/skin_faces.h"
#include "tests/e2e/x_server.h"
#include "tests/support/patch_writer.h"

namespace panel_strip_test {

namespace {

using host_runner::run_result;
using skin_faces::find;

int current_program(const std::string& out) {
  const size_t at = out.find("current program ");
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 16);
}

class PanelStrip : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_X_SERVER();
    // One background colour and no control bitmaps: the controls take the default skin's
    // bitmaps and text categories.
    skin_faces::use_plain_skin(patch);
  }

  CControl* AddKnob(const std::string& title, doc_rect r, bool title_on_panel = true) {
    auto* knob = dynamic_cast<CControl*>(patch.add("Slider"));
    EXPECT_NE(knob, nullptr);
    if (!knob) return nullptr;
    knob->SetRect(kViewPanel, r);
    knob->SetTitle(title);
    fixture::plug_or_throw(knob, "Appearance")->SetValueText("3");
    fixture::plug_or_throw(knob, "Show Readout")->SetValueText("0");
    fixture::plug_or_throw(knob, "Show Title On Panel")->SetValueText(title_on_panel ? "1" : "0");
    return knob;
  }

  // Programs for the host, with names of their own.
  void AddPrograms() {
    CUG* select = patch.add("Patch Select");
    ASSERT_TRUE(
        fixture::plug_or_throw(select, "MIDI In")->Connect(patch.main().GetIOModule()->LastBoundaryPlug()));
    patch.main().SetProgramNameAt(0, "Strings");
    patch.main().SetProgramNameAt(1, "Brass");
  }

  std::string Install() {
    return host_runner::install_patch(folder, "Strip-" + std::to_string(++installs) + ".so", patch);
  }

  // The host window with the editor open after the extra arguments and one idle call.
  ui::canvas Editor(const std::string& plugin, const std::vector<std::string>& extra = {}) {
    return skin_faces::editor_picture(plugin, extra, folder,
                                      folder.file("editor-" + std::to_string(++shots) + ".png"), last);
  }

  ui::canvas Rvpanel(const std::string& plugin) {
    return skin_faces::rvpanel_picture(plugin, folder, folder.file("panel-" + std::to_string(++shots) + ".png"));
  }

  // The default skin's bitmap's first frame over the colour, as the strip shows it.
  ui::canvas Arrow(const std::string& name, ui::colour under) {
    CAnimBitmap* b = skin::get_bitmap(default_skin, name, nullptr);
    EXPECT_NE(b, nullptr) << name;
    if (!b) return ui::canvas(1, 1, under);
    ui::canvas face(b->GetFrameWidth(), b->GetFrameHeight(), under);
    skin::draw(*b, face, 0, 0, b->GetFrameWidth(), b->GetFrameHeight(), 0, 0);
    return face;
  }

  fixture::PatchWriter patch;
  host_runner::temp_folder folder;
  SkinInfo default_skin;
  run_result last;
  int installs = 0;
  int shots = 0;
};

TEST_F(PanelStrip, ATitleShowsAboveItsControlInItsFontCategoryAndColourUnlessLeftOffThePanel) {
  AddKnob("Cutoff", {20, 20, 120, 140});
  AddKnob("Resonance", {200, 20, 300, 140}, false);
  const std::string plugin = Install();
  const ui::canvas painted = Rvpanel(plugin);
  const ui::canvas shown = Editor(plugin);

  CAnimBitmap* knob = skin::get_bitmap(default_skin, "knob_med", nullptr);
  ASSERT_NE(knob, nullptr);
  const ui::canvas face = skin_faces::frame(*knob, 0);
  const ui::point titled = find(painted, face, {20, 20, 120, 140});
  const ui::point untitled = find(painted, face, {200, 20, 300, 140});
  ASSERT_NE(titled.x, -1);
  ASSERT_NE(untitled.x, -1);
  // The title, pixel for pixel, centred above the knob (its frame is as wide as the title).
  const ui::canvas title = skin_faces::text("control_label", "Cutoff");
  const ui::point at = find(painted, title, {20, 20, 120, titled.y});
  EXPECT_NE(at.x, -1);
  EXPECT_EQ(at.y + title.height(), titled.y);
  // The other keeps a blank line of the same height in the title's place.
  EXPECT_EQ(find(painted, skin_faces::text("control_label", "Resonance"), {200, 20, 300, 140}).x, -1);
  EXPECT_EQ(untitled.y, titled.y);
  // The editor shows the same.
  ASSERT_GE(shown.width(), 400);
  EXPECT_EQ(0, skin_faces::differing(painted, shown, {0, 0, 400, 300}));
}

TEST_F(PanelStrip, TheProgramStripShowsTheDefaultSkinsArrowsAboveThePanel) {
  AddPrograms();
  AddKnob("Cutoff", {20, 20, 120, 140});
  const std::string plugin = Install();
  const ui::canvas shown = Editor(plugin);
  // The strip draws nothing of its own: what lies under its items is the panel's window.
  const ui::colour under = shown.pixel(380, 1);
  const ui::point left = find(shown, Arrow("arrow_left", under), {0, 0, 60, 24});
  const ui::point right = find(shown, Arrow("arrow_right", under), {0, 0, 80, 24});
  EXPECT_EQ(left.x, 0);
  EXPECT_GT(right.x, left.x);
  EXPECT_NE(find(shown, Arrow("drop_down", under), {0, 0, 400, 48}).x, -1);
  // The panel starts below the strip: the knob's frame moved down with it.
  CAnimBitmap* knob = skin::get_bitmap(default_skin, "knob_med", nullptr);
  ASSERT_NE(knob, nullptr);
  EXPECT_GT(find(shown, skin_faces::frame(*knob, 0), {20, 20, 120, 200}).y, 44);
}

TEST_F(PanelStrip, TheRightArrowMovesTheHostToTheNextProgramAndTheNameBoxFollows) {
  AddPrograms();
  const std::string plugin = Install();
  const ui::canvas at_first = Editor(plugin);
  const ui::colour under = at_first.pixel(380, 1);
  const ui::canvas arrow = Arrow("arrow_right", under);
  const ui::point right = find(at_first, arrow, {0, 0, 80, 24});
  ASSERT_NE(right.x, -1);
  // The name box lies between the right arrow and the drop-down arrow.
  const ui::point drop = find(at_first, Arrow("drop_down", under), {0, 0, 400, 48});
  ASSERT_GT(drop.x, right.x + arrow.width());
  const ui::rect name_box{right.x + arrow.width(), 0, drop.x, 24};

  const std::string x = std::to_string(right.x + arrow.width() / 2),
                    y = std::to_string(right.y + arrow.height() / 2);
  const std::vector<std::string> render = {"--render-in-editor", "--length", "512", "--print-end"};
  std::vector<std::string> click = {"--mouse", "press:" + x + "," + y, "--mouse", "release:" + x + "," + y};
  click.insert(click.end(), render.begin(), render.end());
  const ui::canvas clicked = Editor(plugin, click);
  EXPECT_EQ(current_program(last.out), 1) << last.out;

  const ui::canvas opened_at_second = Editor(plugin, {"--program", "stopped:1"});
  EXPECT_NE(0, skin_faces::differing(at_first, opened_at_second, name_box));
  EXPECT_EQ(0, skin_faces::differing(clicked, opened_at_second, name_box));

  // A program the host sets while the editor is open shows in the name box too.
  std::vector<std::string> set = render;
  set.insert(set.end(), {"--program", "256:1"});
  const ui::canvas set_by_host = Editor(plugin, set);
  EXPECT_EQ(current_program(last.out), 1) << last.out;
  EXPECT_EQ(0, skin_faces::differing(set_by_host, opened_at_second, name_box));
}

// A click on the drop-down opens the program list; a click on an entry plays that program, which
// the name box shows and the host hears of (audioMasterUpdateDisplay), on the panel as in the host.
TEST_F(PanelStrip, AClickOnTheDropDownOpensTheProgramListAndAClickOnAnEntrySelectsIt) {
  AddPrograms();
  const std::string plugin = Install();
  const ui::canvas at_first = Editor(plugin);
  const ui::canvas drop_face = Arrow("drop_down", at_first.pixel(380, 1));
  const ui::point drop = find(at_first, drop_face, {0, 0, 400, 48});
  ASSERT_NE(drop.x, -1);
  const std::string at =
      std::to_string(drop.x + drop_face.width() / 2) + "," + std::to_string(drop.y + drop_face.height() / 2);
  const std::vector<std::string> click = {"--mouse", "press:" + at, "--mouse", "release:" + at};

  // The list opens below the strip on the panel painted by rvpanel and in the editor.
  host_runner::run_result panel_run;
  const ui::canvas panel_before = skin_faces::panel_picture(plugin, {}, folder, "list-closed.png", panel_run);
  const ui::canvas panel_open =
      skin_faces::panel_picture(plugin, {"--click", at}, folder, "list-open.png", panel_run);
  const ui::rect below_strip{0, drop.y + drop_face.height(), 400, 200};
  EXPECT_NE(0, skin_faces::differing(panel_before, panel_open, below_strip));
  const ui::canvas opened = Editor(plugin, click);
  EXPECT_NE(0, skin_faces::differing(at_first, opened, below_strip));

  // "Brass", the second entry: the list opens at the drop-down's corner, its rows 21 high below
  // a scroll mark.
  const std::string entry = std::to_string(drop.x + 30) + "," + std::to_string(drop.y + 42);
  std::vector<std::string> choose = click;
  choose.insert(choose.end(), {"--mouse", "press:" + entry, "--mouse", "release:" + entry, "--render-in-editor",
                               "--length", "512", "--print-end", "--callbacks", folder.file("callbacks.txt")});
  Editor(plugin, choose);
  EXPECT_EQ(current_program(last.out), 1) << last.out;
  std::stringstream callbacks;
  callbacks << std::ifstream(folder.file("callbacks.txt")).rdbuf();
  EXPECT_NE(callbacks.str().find("audioMasterUpdateDisplay"), std::string::npos) << callbacks.str();
}

// The mute mark follows the module's mute flag each time the menu toggles it.
TEST_F(PanelStrip, TheTitleShowsTheMuteMarkWhileItsControlIsMuted) {
  AddKnob("Cutoff", {20, 20, 120, 140});
  const std::string plugin = Install();
  const ui::canvas plain = Editor(plugin);
  CAnimBitmap* knob = skin::get_bitmap(default_skin, "knob_med", nullptr);
  ASSERT_NE(knob, nullptr);
  const ui::canvas face = skin_faces::frame(*knob, 0);
  const ui::point at = find(plain, face, {20, 20, 120, 140});
  ASSERT_NE(at.x, -1);
  // The module's menu, opened on the title, at the pointer; "Mute" is its second entry.
  const int x = at.x + face.width() / 2, y = at.y - 4;
  const std::string menu = std::to_string(x) + "," + std::to_string(y);
  const std::string entry = std::to_string(x + 30) + "," + std::to_string(y + 36);
  const std::vector<std::string> mute = {"--mouse",        "right:" + menu, "--mouse",
                                         "press:" + entry, "--mouse",       "release:" + entry};
  std::vector<std::string> twice = mute;
  twice.insert(twice.end(), mute.begin(), mute.end());
  const ui::rect title_area{20, 20, 140, at.y};
  const ui::canvas muted = Editor(plugin, mute);
  EXPECT_NE(0, skin_faces::differing(plain, muted, title_area));
  const ui::canvas unmuted = Editor(plugin, twice);
  EXPECT_EQ(0, skin_faces::differing(plain, unmuted, title_area));
}

}  // namespace

}  // namespace panel_strip_test
