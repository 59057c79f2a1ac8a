/*
 * Takes an application through the life of its engine, from building the graph to tearing it down,
 * with a test root in place of the real graph source. StartEngine only builds; the audio master
 * has to be opened or run before the engine counts as running. Teardown comes from DestroyEngine
 * or from the first idle after a run has ended, and the test application counts how often it is
 * told of it. Refresh requests wait in a queue that OnIdle serves, so the later tests check what
 * is still queued when a refresh or a teardown happens.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/application.h"
#include "core/cug.h"
#include "engine/audio_master.h"
#include "engine/io_manager.h"
#include "platform/os/message_service.h"
#include "tests/engine/test_modules.h"

namespace engine_roads_test {

namespace {

class test_app : public CRavelcordAppBase {
 public:
  CRavelcordDocBase* GetDocument() override { return nullptr; }
  void OnEngineStopped() override { ++stopped; }
  int stopped = 0;
};

// Compared as a whole string, so spelling, punctuation and line breaks must stay equal to the text
// the application shows.
constexpr const char* kFeedback =
    "This patch contains a FEEDBACK path, (not supported at present).\n Please remove them before continuing.\n"
    "(They are highlighed in red)";

// Looks for an exact match among all recorded messages, so a test clears the record first or it
// could find a text left by an earlier one.
bool was_shown(const std::string& text) {
  const auto shown = os::recorded_messages();
  return std::find(shown.begin(), shown.end(), text) != shown.end();
}

}  // namespace

TEST(EngineRoads, StartEngineBuildsTheGraphWithoutRunningItAndDestroyLeavesNothing) {
  test_app app;
  EXPECT_FALSE(app.StartEngine());  // no engine root
  TestRoot root;
  app.SetEngineRoot(&root);
  ASSERT_TRUE(app.StartEngine());
  EXPECT_FALSE(app.StartEngine());  // one engine at a time
  ASSERT_NE(app.GetAudioMaster(), nullptr);
  ASSERT_NE(app.GetIoManager(), nullptr);
  EXPECT_EQ(app.GetDspRoot(), root.dsp);
  EXPECT_FALSE(app.IsEngineRunning());

  app.GetAudioMaster()->Open(app.GetDspRoot());
  EXPECT_TRUE(app.IsEngineRunning());
  // One processed block is enough for the state change raised by the wiring to reach the recorder.
  app.GetAudioMaster()->Process(96);
  EXPECT_FALSE(root.recorder->states.empty());  // the wired input got its first state change

  app.DestroyEngine();
  EXPECT_EQ(root.clears, 1);
  EXPECT_EQ(app.GetAudioMaster(), nullptr);
  EXPECT_EQ(app.GetIoManager(), nullptr);
  EXPECT_EQ(app.GetDspRoot(), nullptr);
  EXPECT_FALSE(app.IsEngineRunning());
  EXPECT_EQ(app.stopped, 1);
  app.DestroyEngine();  // nothing left: no second stop
  EXPECT_EQ(app.stopped, 1);
}

// The start runs where the host resumes: off the GUI thread, whose idle shows the text later.
TEST(EngineRoads, FeedbackPathLeavesNoMasterNoIoManagerAndQueuesItsMessage) {
  test_app app;
  TestRoot root;
  root.feedback = true;
  app.SetEngineRoot(&root);
  os::clear_recorded_messages();
  bool started = true;
  // Joined at once, so the start runs on another thread yet nothing overlaps and the result can be
  // read without a lock.
  std::thread([&] { started = app.StartEngine(); }).join();

  EXPECT_FALSE(started);
  EXPECT_EQ(app.GetAudioMaster(), nullptr);
  EXPECT_EQ(app.GetIoManager(), nullptr);
  EXPECT_EQ(app.GetDspRoot(), nullptr);
  EXPECT_EQ(root.clears, 1);
  // The root was told both ends of the feedback pair, although the half-built engine is already
  // gone.
  EXPECT_NE(root.highlighted_first, nullptr);
  EXPECT_NE(root.highlighted_second, nullptr);
  EXPECT_FALSE(was_shown(kFeedback));
  app.OnIdle();
  EXPECT_TRUE(was_shown(kFeedback));
}

TEST(EngineRoads, OtherGraphErrorsLeaveNoEngineAndNoMessage) {
  struct FailingRoot : TestRoot {
    // Fails while the graph is prepared and names no modules, to take the error path that neither
    // highlights nor queues a text.
    void PrepareDspGraph() override { throw RvException(7, nullptr, nullptr); }
  } root;
  test_app app;
  app.SetEngineRoot(&root);
  os::clear_recorded_messages();
  EXPECT_FALSE(app.StartEngine());
  EXPECT_EQ(app.GetAudioMaster(), nullptr);
  EXPECT_EQ(root.highlighted_first, nullptr);
  app.OnIdle();
  EXPECT_TRUE(os::recorded_messages().empty());
}

TEST(EngineRoads, StopEngineWithoutARunningEngineDoesNothing) {
  test_app app;
  // No master exists yet, so both calls must return without reaching for one.
  app.StopEngine();
  app.StopAudio();
  TestRoot root;
  app.SetEngineRoot(&root);
  ASSERT_TRUE(app.StartEngine());
  app.StopEngine();  // built, not running
  EXPECT_NE(app.GetAudioMaster(), nullptr);
  EXPECT_FALSE(app.GetAudioMaster()->IsStopRequested());
  app.DestroyEngine();
}

TEST(EngineRoads, IdleTearsDownAnEngineWhoseRunEndedButNotOneStillBeingStarted) {
  test_app app;
  TestRoot root;
  app.SetEngineRoot(&root);
  ASSERT_TRUE(app.StartEngine());
  // Refresh is also called by hand, so both the direct call and the idle are tried on an engine
  // not yet opened.
  app.Refresh();
  app.OnIdle();
  EXPECT_NE(app.GetAudioMaster(), nullptr);  // built and not yet opened: left to its starter

  // When Run returns the graph is closed but the master is still alive; deleting it is left to the
  // next idle.
  app.GetAudioMaster()->Run(app.GetDspRoot());
  EXPECT_FALSE(app.IsEngineRunning());
  EXPECT_FALSE(root.dsp->HasFlag(UGF_OPEN));
  EXPECT_NE(app.GetAudioMaster(), nullptr);
  app.OnIdle();  // the run handed the application to the update list
  EXPECT_EQ(app.GetAudioMaster(), nullptr);
  EXPECT_EQ(app.stopped, 1);
}

TEST(EngineRoads, GuiUpdateRequestedTwiceIsRefreshedOnceOnTheNextIdle) {
  // Declared before the application, so it is destroyed after it.
  struct Counted : Refreshable {
    void Refresh() override { ++refreshes; }
    int refreshes = 0;
  } shown;
  test_app app;
  TestRoot root;
  app.SetEngineRoot(&root);
  ASSERT_TRUE(app.StartEngine());
  app.GetAudioMaster()->Open(app.GetDspRoot());
  // The requests come from another thread, as they would from an audio thread; the second finds
  // the first still pending and adds nothing.
  std::thread([&] {
    app.GetAudioMaster()->RequestGuiUpdate(&shown);
    app.GetAudioMaster()->RequestGuiUpdate(&shown);
  }).join();
  EXPECT_EQ(shown.refreshes, 0);
  app.OnIdle();
  // A second idle shows that the first one took the entry out of the queue.
  app.OnIdle();
  EXPECT_EQ(shown.refreshes, 1);

  // Destroying the engine forgets what it queued.
  app.GetAudioMaster()->RequestGuiUpdate(&shown);
  app.DestroyEngine();
  // The pending mark is taken back along with the queued entry.
  EXPECT_FALSE(shown.IsUpdatePending());
  app.OnIdle();
  EXPECT_EQ(shown.refreshes, 1);
}

TEST(EngineRoads, RefreshThatDestroysTheEngineSkipsTheRestOfItsBatch) {
  struct Destroyer : Refreshable {
    // Tears the engine down from inside the idle's own loop over the queue.
    void Refresh() override { app->DestroyEngine(); }
    CRavelcordAppBase* app = nullptr;
  } destroyer;
  struct Counted : Refreshable {
    void Refresh() override { ++refreshes; }
    int refreshes = 0;
  } after;
  test_app app;
  destroyer.app = &app;
  TestRoot root;
  app.SetEngineRoot(&root);
  ASSERT_TRUE(app.StartEngine());
  app.GetAudioMaster()->Open(app.GetDspRoot());
  // The order matters: the destroyer must be queued first so that the counter is still waiting in
  // the same batch when the engine goes.
  app.GetAudioMaster()->RequestGuiUpdate(&destroyer);
  app.GetAudioMaster()->RequestGuiUpdate(&after);
  app.OnIdle();
  EXPECT_EQ(app.GetAudioMaster(), nullptr);
  EXPECT_EQ(after.refreshes, 0);
  EXPECT_FALSE(after.IsUpdatePending());
}

TEST(EngineRoads, DisplayUpdateOfAModuleQueuesItsDocumentModuleOnlyOnceUntilServed) {
  test_app app;
  // This master is made by hand, without StartEngine, and opened without a root, as the module
  // under test needs no graph.
  RvAudioMaster master(&app);
  master.Open(nullptr);
  auto module = make_module<TestRecorder>(master);
  module->request_gui_update();  // no document module: nothing to refresh
  EXPECT_TRUE(app.GetGuiUpdates().IsEmpty());

  struct Shown : CUG {
    void Refresh() override { ++refreshes; }
    int refreshes = 0;
  } document;
  module->document_module = &document;
  // Two requests before the idle give one refresh; the third, made after it, gives the second.
  module->request_gui_update();
  module->request_gui_update();
  app.OnIdle();
  EXPECT_EQ(document.refreshes, 1);
  module->request_gui_update();
  app.OnIdle();
  EXPECT_EQ(document.refreshes, 2);
}

}  // namespace engine_roads_test
