// Editing the patch from the built plug-in's panel: the layout lock in a module's context menu,
// and a delete that rebuilds the engine, which then plays the changed graph.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/e2e/x_server.h"
#include "tests/support/patch_writer.h"

namespace {

using host_runner::run_result;
using host_runner::temp_folder;

constexpr const char* kDown = "key:0xff54";
constexpr const char* kEnter = "key:0xff0d";

class PanelEdit : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_X_SERVER(); }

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

  static float loudest(const std::vector<float>& channel) {
    float peak = 0;
    for (float sample : channel) peak = std::max(peak, std::abs(sample));
    return peak;
  }

  temp_folder folder;
  int runs = 0;
};

TEST_F(PanelEdit, DeleteAfterUnlockingTheLayoutRebuildsTheEngineWithoutTheModule) {
  const std::string plugin = InstallTwoShapers();
  // A locked module's menu: "Connect...", "Mute", "Help...", "Lock Layout", "Properties...".
  // Unlocked, "Cut", "Copy", "Paste" and "Delete" follow "Lock Layout".
  std::vector<std::string> steps = {"right:70,70", kDown, kDown, kDown, kDown, kEnter, "right:70,70"};
  for (int i = 0; i < 8; ++i) steps.push_back(kDown);
  steps.push_back(kEnter);

  host_runner::float_wav edited;
  const run_result r = RunEditor(plugin, steps, edited);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(edited.channels.size(), 2u);
  EXPECT_EQ(loudest(edited.channels[0]), 0.0f);
  EXPECT_NEAR(edited.channels[1].back(), 0.2f, 0.003f);
  EXPECT_THAT(r.out, ::testing::HasSubstr("audioMasterIOChanged"));
}

TEST_F(PanelEdit, ALockedLayoutOffersNoDelete) {
  const std::string plugin = InstallTwoShapers();
  // The steps that reach "Delete" unlocked run round a locked menu to "Help...", which the
  // plug-in has no viewer for: both shapers play on.
  std::vector<std::string> steps = {"right:70,70"};
  for (int i = 0; i < 8; ++i) steps.push_back(kDown);
  steps.push_back(kEnter);

  host_runner::float_wav played;
  const run_result r = RunEditor(plugin, steps, played);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(played.channels.size(), 2u);
  EXPECT_NEAR(played.channels[0].back(), 0.4f, 0.003f);
  EXPECT_NEAR(played.channels[1].back(), 0.2f, 0.003f);
  EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("audioMasterIOChanged")));
}

}  // namespace
