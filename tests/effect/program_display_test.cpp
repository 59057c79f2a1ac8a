// The host hears of every change of the current program or of a program name that it did not make
// itself (audioMasterUpdateDisplay), on the GUI thread: the panel's choice, a rename, a copy, a
// program change from MIDI once the GUI takes it in; the host's own calls are not echoed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/plug.h"
#include "tests/effect/effect_loader.h"
#include "tests/support/effect_driver.h"
#include "tests/support/patch_writer.h"
#include "vst/rv_vst.h"

namespace program_display_test {

namespace {

// The host callback is a plain function pointer with no place for test state, so the count is kept
// in a global that has to be zeroed before whatever is measured.
int display_updates = 0;
intptr_t display_counting_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  if (opcode == audioMasterUpdateDisplay) ++display_updates;
  return opcode == audioMasterVersion ? 2400 : 0;
}

class ProgramDisplay : public ::testing::Test {
 protected:
  // Connecting the selector's MIDI In to the main container's boundary plug gives the MIDI test's
  // program change a way in.
  void SetUp() override {
    fixture::PatchWriter patch;
    CUG* select = patch.add("Patch Select");
    ASSERT_TRUE(
        fixture::plug_or_throw(select, "MIDI In")->Connect(patch.main().GetIOModule()->LastBoundaryPlug()));
    effect = effect_loader::create_with_patch(patch.bytes(), display_counting_host);
    ASSERT_NE(effect, nullptr);
    // The untyped object pointer goes back to AudioEffect first and only then down to RvVst, so
    // that any base offset is applied.
    vst = static_cast<RvVst*>(static_cast<AudioEffect*>(effect->object));
    // Drops whatever was counted during creation; the MIDI test does no reset of its own.
    display_updates = 0;
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when effect may still be null.
    if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  }
  intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr) {
    return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
  }
  generic_parameter* Parameter(const std::string& name) {
    return vst->GetMainContainer()->FindParameter(name, false);
  }

  AEffect* effect = nullptr;
  RvVst* vst = nullptr;
};

}  // namespace

TEST_F(ProgramDisplay, ChangesOfThePanelAreToldToTheHostAndTheHostsOwnCallsAreNot) {
  char name[] = "Host's";
  // The process id keeps test processes running at the same time off each other's file.
  const std::string bank = ::testing::TempDir() + "program-display-" + std::to_string(getpid()) + ".fxb";
  struct change {
    const char* what;
    std::function<void()> make;
    int updates;
  };
  // The steps share one effect and run in order, so each starts from the state the last one left.
  const std::vector<change> changes = {
      {"the panel's list or arrows choose a program", [&] { Parameter("Program")->set_text("2"); }, 1},
      {"the panel renames the program", [&] { Parameter("Program Name")->set_text("Lead"); }, 1},
      {"the program copy dialog copies it", [&] { vst->GetMainContainer()->CopyPrograms(5, 6); }, 1},
      {"the file menu loads a bank",
       [&] {
         // Saving and loading form one step: the single expected update covers both calls.
         vst->GetMainContainer()->SaveBankOrProgram(false, bank);
         vst->GetMainContainer()->LoadBankOrProgram(false, bank);
       },
       1},
      {"the host chooses a program", [&] { Dispatch(effSetProgram, 0, 3); }, 0},
      {"the host renames it", [&] { Dispatch(effSetProgramName, 0, 0, name); }, 0},
      {"the host copies it", [&] { Dispatch(effCopyProgram, 7); }, 0},
  };
  for (const change& c : changes) {
    SCOPED_TRACE(c.what);
    display_updates = 0;
    c.make();
    EXPECT_EQ(display_updates, c.updates);
  }
  std::remove(bank.c_str());
  // The host's choice of 3 did take effect, though unannounced, and the rename and copy after it
  // left the selection alone.
  EXPECT_EQ(Dispatch(effGetProgram), 3);
}

TEST_F(ProgramDisplay, AProgramChangeFromMidiIsToldWhenTheGuiTakesItInNotOnTheAudioThread) {
  Dispatch(effMainsChanged, 0, 1);
  // Status 0xC0 is a program change on the first channel; its data byte 4 is the zero-based
  // program expected below.
  effect_driver::EventList change({effect_driver::midi_event(0, 0xC0, 4, 0)});
  Dispatch(effProcessEvents, 0, 0, change.get());
  std::vector<float> out(256);
  float* outputs[] = {out.data(), out.data()};
  effect->processReplacing(effect, outputs, outputs, 256);
  // Processing has consumed the event, but the notice must wait for the idle call.
  EXPECT_EQ(display_updates, 0);
  Dispatch(effIdle);
  EXPECT_EQ(Dispatch(effGetProgram), 4);
  EXPECT_EQ(display_updates, 1);
}

}  // namespace program_display_test
