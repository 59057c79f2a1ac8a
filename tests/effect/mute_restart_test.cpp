// Muting or deleting a module of the playing patch rebuilds the running engine without it,
// through the effect's own suspend and resume, and tells the host; a stopped engine stays stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/command_mgr.h"
#include "core/container.h"
#include "core/document.h"
#include "engine/audio_master.h"
#include "tests/effect/effect_loader.h"
#include "tests/effect/host_playing.h"
#include "tests/support/patch_writer.h"
#include "vst/rv_vst.h"

namespace mute_restart_test {

namespace {

class MuteRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    io_changes = 0;
    fixture::PatchWriter patch;
    CUG* through = patch.add("Float Adder");
    patch.expose(through, "In");
    patch.expose(through, "Out");
    effect = effect_loader::create_with_patch(patch.bytes(), io_counting_host);
    ASSERT_NE(effect, nullptr);
    vst = static_cast<RvVst*>(static_cast<AudioEffect*>(effect->object));
    adder = effect_loader::module_of_type(vst->GetMainContainer(), "Float Adder");
    ASSERT_NE(adder, nullptr);
    in.assign(kFrames, 0.25f);
  }
  void TearDown() override {
    if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  }
  float Render() {
    std::vector<float> out(kFrames, 7.0f);
    float* i[] = {in.data()};
    float* o[] = {out.data()};
    effect->processReplacing(effect, i, o, kFrames);
    return out.back();
  }

  static constexpr int kFrames = 256;
  AEffect* effect = nullptr;
  RvVst* vst = nullptr;
  CUG* adder = nullptr;
  std::vector<float> in;
};

}  // namespace

TEST_F(MuteRestart, MutingRebuildsTheRunningEngineWithoutTheModuleAndTellsTheHost) {
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
  EXPECT_FLOAT_EQ(Render(), 0.25f);
  ASSERT_GT(vst->GetApp().GetAudioMaster()->GetSampleClock(), 0u);
  adder->OnCommand(kViewPanel, kCommandMute);
  ASSERT_TRUE(vst->GetApp().IsEngineRunning());
  EXPECT_EQ(vst->GetApp().GetAudioMaster()->GetSampleClock(), 0u);  // a new engine
  EXPECT_EQ(adder->GetDspUnit(), nullptr);
  EXPECT_EQ(io_changes, 1);
  EXPECT_FLOAT_EQ(Render(), 0.0f);
  adder->OnCommand(kViewPanel, kCommandMute);
  EXPECT_NE(adder->GetDspUnit(), nullptr);
  EXPECT_FLOAT_EQ(Render(), 0.25f);
  EXPECT_EQ(io_changes, 2);
}

TEST_F(MuteRestart, DeletingRebuildsTheRunningEngineAndThePlugInKeepsNoUndoStates) {
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
  EXPECT_FLOAT_EQ(Render(), 0.25f);
  CRavelcordAppVST& app = vst->GetApp();
  CContainer* main = vst->GetMainContainer();
  app.GetDocument()->edit_enabled = true;
  CommandMgr& undo = app.GetCommandMgr();
  undo.Reset();
  adder->SetSelected(true, true);
  main->DeleteSelection();
  undo.AddCheckpoint("Delete");
  ASSERT_TRUE(app.IsEngineRunning());
  EXPECT_EQ(app.GetAudioMaster()->GetSampleClock(), 0u);  // a new engine
  EXPECT_EQ(io_changes, 1);
  EXPECT_FLOAT_EQ(Render(), 0.0f);
  // The effect's links into the tree stay good: nothing restores another tree over them.
  EXPECT_FALSE(undo.CanUndo());
  undo.Undo();
  EXPECT_EQ(app.GetDocument()->FindMainContainer(), main);
  EXPECT_FLOAT_EQ(Render(), 0.0f);
}

TEST_F(MuteRestart, MutingWhileSuspendedLeavesTheEngineStopped) {
  adder->ToggleMute();
  EXPECT_FALSE(vst->GetApp().IsEngineRunning());
  EXPECT_EQ(io_changes, 0);
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
  EXPECT_FLOAT_EQ(Render(), 0.0f);  // the next resume builds the graph without it
}

// The host's audio thread plays on while the GUI mutes and unmutes: the output never jumps by
// more than one step of the fades (the level over the samples of 2 ms at 44.1 kHz).
TEST_F(MuteRestart, ARestartWhileTheHostPlaysFadesOutAndInWithoutAJump) {
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
  host_playing host(effect, 0.25f);
  host.play_on(20);
  adder->ToggleMute();
  host.play_on(20);
  adder->ToggleMute();
  host.play_on(20);
  const std::vector<float>& played = host.stop();
  ASSERT_GT(played.size(), 1000u);
  const float step = 0.25f / (RvVst::kFadeSeconds * 44100.0f);
  float largest = 0.0f;
  for (size_t k = 1; k < played.size(); ++k) largest = std::max(largest, std::fabs(played[k] - played[k - 1]));
  EXPECT_LE(largest, step * 1.01f);
  // It did go silent, and came back.
  EXPECT_NE(std::find(played.begin(), played.end(), 0.0f), played.end());
  EXPECT_FLOAT_EQ(played.back(), 0.25f);
  EXPECT_EQ(io_changes, 2);
}

}  // namespace mute_restart_test
