/*
 * Starts and stops the app's in-place engine on a small test module tree and checks what is left
 * after each step. The audio master and IO manager are the evidence: null means that no engine
 * exists. Root is declared after app and so destroyed first, so a running engine must be stopped
 * before the test ends or it would outlive its modules.
 */
#include "vst/app_vst.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "engine/audio_master.h"
#include "engine/io_manager.h"
#include "platform/os/message_service.h"
#include "tests/engine/test_modules.h"

namespace app_vst_engine_test {

namespace {

bool was_shown(const std::string& text) {
  const auto shown = os::recorded_messages();
  return std::find(shown.begin(), shown.end(), text) != shown.end();
}

}  // namespace

TEST(EngineInPlace, StartOpensTheEngineForTheHostAndStopClosesAndDestroysIt) {
  CRavelcordAppVST app;
  TestRoot root;
  app.StartEngineInPlace(&root);
  ASSERT_TRUE(app.IsEngineRunning());
  EXPECT_TRUE(app.GetIoManager()->IsHostMode());
  EXPECT_TRUE(root.dsp->HasFlag(UGF_OPEN));
  EXPECT_TRUE(root.recorder->HasFlag(UGF_OPEN));
  EXPECT_NE(app.GetAudioMaster()->GetRunListHead(), nullptr);
  EXPECT_TRUE(app.GetAudioMaster()->Process(250));
  EXPECT_EQ(app.GetAudioMaster()->GetSampleClock(), 250u);

  app.StopEngineInPlace();
  EXPECT_FALSE(app.IsEngineRunning());
  EXPECT_EQ(app.GetAudioMaster(), nullptr);
  EXPECT_EQ(app.GetIoManager(), nullptr);
  EXPECT_EQ(root.clears, 1);
  app.StopEngineInPlace();  // nothing left to stop
}

TEST(EngineInPlace, StartingAgainReplacesTheRunningEngine) {
  CRavelcordAppVST app;
  TestRoot root;
  app.StartEngineInPlace(&root);
  app.GetAudioMaster()->Process(100);
  app.StartEngineInPlace(&root);
  ASSERT_TRUE(app.IsEngineRunning());
  // Read before the final stop, so the one clear counted here comes from the second start taking
  // down the first engine.
  EXPECT_EQ(root.clears, 1);
  EXPECT_EQ(app.GetAudioMaster()->GetSampleClock(), 0u);
  app.StopEngineInPlace();
}

// Resume runs on the host's audio thread: the feedback text waits for the GUI's idle.
TEST(EngineInPlace, FeedbackOnResumeLeavesThePlugInSilentAndShowsTheTextAtIdle) {
  CRavelcordAppVST app;
  TestRoot root;
  root.feedback = true;
  // The message record outlives a single test; an old copy of the same text would spoil the check
  // made before OnIdle.
  os::clear_recorded_messages();
  // Joined at once, so the checks below see a finished start, made on another thread than the one
  // that calls OnIdle.
  std::thread([&] { app.StartEngineInPlace(&root); }).join();
  EXPECT_FALSE(app.IsEngineRunning());
  EXPECT_EQ(app.GetAudioMaster(), nullptr);
  EXPECT_EQ(app.GetIoManager(), nullptr);
  const std::string text =
      "This patch contains a FEEDBACK path, (not supported at present).\n Please remove them before "
      "continuing.\n(They are highlighed in red)";
  EXPECT_FALSE(was_shown(text));
  app.OnIdle();
  EXPECT_TRUE(was_shown(text));
}

}  // namespace app_vst_engine_test
