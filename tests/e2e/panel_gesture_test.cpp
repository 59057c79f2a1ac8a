// Gestures on the built plug-in's editor, sent by the test host on a private X server: a module's
// context menu on the panel (muting, unlocking the layout and editing it), and what the host
// hears of it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "controls/control.h"
#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/e2e/x_server.h"
#include "tests/support/patch_writer.h"

namespace panel_gesture_test {

namespace {

using host_runner::run_result;
using host_runner::temp_folder;

class PanelGesture : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_X_SERVER(); }

  // Runs the editor with the steps, then renders 4410 samples with it open; the output read back.
  run_result RunEditor(const std::string& plugin, const std::vector<std::string>& steps,
                       host_runner::float_wav& wav) {
    const std::string out = folder.file("out-" + std::to_string(++runs) + ".wav");
    std::vector<std::string> args = {"--plugin", plugin, "--editor", "--idle", "100",     "--render-in-editor",
                                     "--length", "4410", "--wav",    out,      "--print", "--print-end"};
    for (const std::string& step : steps) args.insert(args.end(), {"--mouse", step});
    run_result r = host_runner::run_host(args, folder);
    std::string why;
    EXPECT_TRUE(host_runner::read_float_wav(out, wav, why)) << why << r.err;
    return r;
  }

  // Two shapers on the panel, each fed a fixed value and sent to a host channel of its own:
  // channel 0 plays 0.4, channel 1 0.2.
  std::string InstallTwoShapers() {
    fixture::PatchWriter patch;
    patch.header.panel_width = 320;
    patch.header.panel_height = 200;
    CUG* values = patch.add("Fixed Values");
    CUG* left = patch.add("WaveShaper");
    CUG* right = patch.add("WaveShaper");
    left->SetRect(kViewPanel, {20, 20, 120, 120});
    right->SetRect(kViewPanel, {180, 20, 280, 120});
    CPlug2* four = values->GetPlugs().back().get();
    EXPECT_TRUE(four->Connect(fixture::plug_or_throw(left, "Signal In")));
    four->SetValueText("4");
    CPlug2* two = values->GetPlugs().back().get();
    EXPECT_TRUE(two->Connect(fixture::plug_or_throw(right, "Signal In")));
    two->SetValueText("2");
    patch.expose(left, "Signal Out");
    patch.expose(right, "Signal Out");
    return host_runner::install_patch(folder, "Edit.so", patch);
  }

  static float Loudest(const std::vector<float>& channel) {
    float peak = 0;
    for (float sample : channel) peak = std::max(peak, std::abs(sample));
    return peak;
  }

  temp_folder folder;
  int runs = 0;
};

constexpr const char* kDown = "key:0xff54";
constexpr const char* kEnter = "key:0xff0d";

TEST_F(PanelGesture, MuteFromAModulesContextMenuRestartsTheEngineWithoutTheModule) {
  fixture::PatchWriter patch;
  patch.header.panel_width = 320;
  patch.header.panel_height = 200;
  CUG* values = patch.add("Fixed Values");
  // A shaper's face is its own (100 by 100 from its corner), so it can be clicked on the panel.
  CUG* shaper = patch.add("WaveShaper");
  shaper->SetRect(kViewPanel, {20, 20, 120, 120});
  CPlug2* spare = values->GetPlugs().back().get();
  ASSERT_TRUE(spare->Connect(fixture::plug_or_throw(shaper, "Signal In")));
  spare->SetValueText("4");
  patch.expose(shaper, "Signal Out");
  const std::string plugin = host_runner::install_patch(folder, "Mute.so", patch);

  host_runner::float_wav plain, muted;
  const run_result before = RunEditor(plugin, {}, plain);
  ASSERT_EQ(before.status, 0) << before.err;
  ASSERT_FALSE(plain.channels.empty());
  EXPECT_NEAR(plain.channels[0].back(), 0.4f, 0.003f);
  EXPECT_THAT(before.out, ::testing::Not(::testing::HasSubstr("audioMasterIOChanged")));

  // The menu of a locked panel: "Connect...", "Mute", "Help...", "Properties..."; the second is
  // chosen with the keys.
  const run_result after = RunEditor(plugin, {"right:70,70", "key:0xff54", "key:0xff54", "key:0xff0d"}, muted);
  ASSERT_EQ(after.status, 0) << after.err;
  ASSERT_FALSE(muted.channels.empty());
  float loudest = 0;
  for (float sample : muted.channels[0]) loudest = std::max(loudest, std::abs(sample));
  EXPECT_EQ(loudest, 0.0f);
  // The host was told that the plug-in went through suspend and resume.
  EXPECT_THAT(after.out, ::testing::HasSubstr("audioMasterIOChanged"));
}

TEST_F(PanelGesture, DeleteAfterUnlockingTheLayoutRebuildsTheEngineWithoutTheModule) {
  const std::string plugin = InstallTwoShapers();
  // A locked module's menu: "Connect...", "Mute", "Help...", "Lock Layout", "Properties...".
  // Unlocked, "Insert", "Cut", "Copy", "Paste" and "Delete" follow "Lock Layout".
  std::vector<std::string> steps = {"right:70,70", kDown, kDown, kDown, kDown, kEnter, "right:70,70"};
  for (int i = 0; i < 9; ++i) steps.push_back(kDown);
  steps.push_back(kEnter);

  host_runner::float_wav edited;
  const run_result r = RunEditor(plugin, steps, edited);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(edited.channels.size(), 2u);
  EXPECT_EQ(Loudest(edited.channels[0]), 0.0f);
  EXPECT_NEAR(edited.channels[1].back(), 0.2f, 0.003f);
  EXPECT_THAT(r.out, ::testing::HasSubstr("audioMasterIOChanged"));
}

TEST_F(PanelGesture, ALockedLayoutOffersNoDelete) {
  const std::string plugin = InstallTwoShapers();
  // The steps that reach "Delete" unlocked run round a locked menu to "Lock Layout", which only
  // unlocks it: both shapers play on.
  std::vector<std::string> steps = {"right:70,70"};
  for (int i = 0; i < 9; ++i) steps.push_back(kDown);
  steps.push_back(kEnter);

  host_runner::float_wav played;
  const run_result r = RunEditor(plugin, steps, played);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(played.channels.size(), 2u);
  EXPECT_NEAR(played.channels[0].back(), 0.4f, 0.003f);
  EXPECT_NEAR(played.channels[1].back(), 0.2f, 0.003f);
  EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("audioMasterIOChanged")));
}

// A press on a knob of the panel, a drag to the right (the default skin's knob turns so) and the
// release: the host hears the gesture
// around the value changes, reads back the last value it was told, and the output follows.
TEST_F(PanelGesture, DraggingAKnobIsOneGestureForTheHost) {
  fixture::PatchWriter patch;
  patch.header.panel_width = 320;
  patch.header.panel_height = 200;
  auto* level = static_cast<CControl*>(patch.add("Slider"));
  // Wired first: a control takes over the name, range and value of the plug it is wired to.
  patch.expose(level, "Signal Out");
  level->SetTitle("Level");
  fixture::plug_or_throw(level, "Appearance")->SetValueText("2");  // the 32 by 32 knob
  fixture::plug_or_throw(level, "Lo Value")->SetValueText("0");
  fixture::plug_or_throw(level, "Hi Value")->SetValueText("10");
  level->FillAllPrograms("5");
  level->SetRect(kViewPanel, {40, 40, 72, 72});
  const std::string plugin = host_runner::install_patch(folder, "Knob.so", patch);

  host_runner::float_wav still, turned;
  const run_result before = RunEditor(plugin, {}, still);
  ASSERT_EQ(before.status, 0) << before.err;
  ASSERT_FALSE(still.channels.empty());
  EXPECT_NEAR(still.channels[0].back(), 0.5f, 0.003f);
  EXPECT_THAT(before.out, ::testing::Not(::testing::HasSubstr("audioMasterBeginEdit")));

  const run_result after = RunEditor(plugin, {"press:56,56", "move:66,56", "move:76,56", "release:76,56"}, turned);
  ASSERT_EQ(after.status, 0) << after.err;
  // The gesture's callbacks in order: begin, the value changes, end, all for parameter 0.
  static const std::regex call(R"re((\d+) \S+ index=(-?\d+) value=\S+ opt=(\S+) -> .*)re");
  std::vector<std::string> gesture;
  float last_automated = -1;
  std::istringstream lines(after.out);
  std::smatch m;
  for (std::string line; std::getline(lines, line);) {
    if (!std::regex_match(line, m, call)) continue;
    const int opcode = std::stoi(m[1]);
    if (opcode != 43 && opcode != 44 && opcode != 0) continue;
    gesture.push_back((opcode == 43 ? "begin " : opcode == 44 ? "end " : "automate ") + m[2].str());
    if (opcode == 0) last_automated = std::stof(m[3]);
  }
  ASSERT_GE(gesture.size(), 3u) << after.out;
  EXPECT_EQ(gesture.front(), "begin 0");
  EXPECT_EQ(gesture[1], "automate 0");
  EXPECT_EQ(gesture.back(), "end 0");
  EXPECT_EQ(std::count(gesture.begin(), gesture.end(), "begin 0"), 1);
  EXPECT_EQ(std::count(gesture.begin(), gesture.end(), "end 0"), 1);
  EXPECT_GT(last_automated, 0.5f);
  const std::vector<host_runner::parameter_line> read = host_runner::parameter_lines(after.out);
  ASSERT_FALSE(read.empty());
  EXPECT_NEAR(read.back().value, last_automated, 1e-6);
  ASSERT_FALSE(turned.channels.empty());
  EXPECT_NEAR(turned.channels[0].back(), last_automated, 0.003f);
  EXPECT_GT(turned.channels[0].back(), still.channels[0].back() + 0.05f);
}

}  // namespace

}  // namespace panel_gesture_test
