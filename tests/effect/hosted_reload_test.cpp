// A hosted library that a new build replaces while the plug-in plays: the effect's engine stops
// around the reload and is built again on the new library, and the host is told of the restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/plug.h"
#include "engine/audio_master.h"
#include "hosting/vst_plugin_doc.h"
#include "hosting/vst_wrapper.h"
#include "tests/effect/effect_loader.h"
#include "tests/effect/host_playing.h"
#include "tests/support/changing_library.h"
#include "tests/support/patch_writer.h"
#include "vst/rv_vst.h"

namespace hosted_reload_test {

namespace {

// Plays a patch whose only module is a hosted plug-in, its audio outputs wired to the main
// container's boundary. The effect is created suspended, so a test that needs a running engine
// sends effMainsChanged first. The vst and module pointers reach into the effect and are good only
// until TearDown closes it.
class HostedReload : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip returns from SetUp here, yet TearDown still runs, which is why it tests effect for
    // null.
    if (!changing.install("reloading-vst")) GTEST_SKIP() << "dpf-plugins-vst is missing";
    io_changes = 0;
    fixture::PatchWriter patch;
    Ctl_VST_Plugin* hosted = fixture::add_hosted_plugin(patch, "Changing.dll", 2, 2);
    for (CPlug2* plug : fixture::hosted_audio_plugs(hosted, DR_OUT))
      ASSERT_NE(plug->Connect(patch.main().GetIOModule()->LastBoundaryPlug()), nullptr);
    effect = effect_loader::create_with_patch(patch.bytes(), io_counting_host);
    ASSERT_NE(effect, nullptr);
    // The object field is untyped; going through AudioEffect lets the second cast apply any offset
    // between base and derived class.
    vst = static_cast<RvVst*>(static_cast<AudioEffect*>(effect->object));
    module = dynamic_cast<Ctl_VST_Plugin*>(effect_loader::module_of_type(vst->GetMainContainer(), "VST Plugin"));
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(module->GetWrapper().IsLoaded());
  }
  void TearDown() override {
    if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  }
  // One buffer serves as both channels, in and out, because callers look only at the sample clock
  // and not at the sound.
  void Render() {
    std::vector<float> out(256);
    float* o[] = {out.data(), out.data()};
    effect->processReplacing(effect, o, o, 256);
  }

  fixture::changing_library changing;
  AEffect* effect = nullptr;
  RvVst* vst = nullptr;
  Ctl_VST_Plugin* module = nullptr;
};

}  // namespace

TEST_F(HostedReload, AChangedLibraryIsLoadedAgainWhileTheEngineRunsAndTheEngineIsBuiltOnIt) {
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
  Render();
  CRavelcordAppVST& app = vst->GetApp();
  // The clock must have left 0 here, or the later check for 0 could not tell a new engine from the
  // old one.
  ASSERT_GT(app.GetAudioMaster()->GetSampleClock(), 0u);
  EXPECT_FALSE(module->ReloadIfFileChanged());  // unchanged: the engine plays on
  EXPECT_GT(app.GetAudioMaster()->GetSampleClock(), 0u);

  changing.rebuild();
  EXPECT_TRUE(module->ReloadIfFileChanged());
  ASSERT_TRUE(module->GetWrapper().IsLoaded());
  EXPECT_EQ(module->GetWrapper().GetEffect()->uniqueID, fixture::changing_library::kSynthId);
  ASSERT_TRUE(app.IsEngineRunning());
  EXPECT_EQ(app.GetAudioMaster()->GetSampleClock(), 0u);  // a new engine
  EXPECT_NE(module->GetDspUnit(), nullptr);
  // One call in all: the check that found the file unchanged added none.
  EXPECT_EQ(io_changes, 1);
  Render();
  EXPECT_GT(app.GetAudioMaster()->GetSampleClock(), 0u);
}

// No effMainsChanged is sent, so the library is swapped with no engine to rebuild and the host
// hears nothing.
TEST_F(HostedReload, AChangedLibraryIsLoadedAgainWithTheEngineStoppedAndItStaysStopped) {
  changing.rebuild();
  EXPECT_TRUE(module->ReloadIfFileChanged());
  EXPECT_EQ(module->GetWrapper().GetEffect()->uniqueID, fixture::changing_library::kSynthId);
  EXPECT_FALSE(vst->GetApp().IsEngineRunning());
  EXPECT_EQ(io_changes, 0);
}

}  // namespace hosted_reload_test
