// The genetic programmer through the built plug-in: "GenProg Trigger" plays the test note to the
// reference synth, then to the clone once the reference is captured, and in mode "Program" again
// each time the panel has scored a test and re-armed the module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace genprog_test {

namespace {

using host_runner::midi_line;

class GenProgPatch : public ::testing::Test {
 protected:
  // A trigger, a "GenProg" with a silent source wired to "Clone", and the trigger's output named
  // sent to the host; answers the MIDI the plug-in sends over length samples.
  std::vector<midi_line> Play(const char* trigger_output, int length) {
    fixture::PatchWriter patch;
    CUG* trigger = patch.add("GenProg Trigger");
    CUG* ear = patch.add("GenProg");
    CUG* silence = patch.add("Fixed Values");
    EXPECT_TRUE(silence->GetPlugs().back()->Connect(fixture::plug_or_throw(ear, "Clone")));
    patch.expose(trigger, trigger_output);
    const std::string plugin = host_runner::install_patch(folder, "GenProg.so", patch);
    const std::string out = folder.file("midi.txt");
    const host_runner::run_result r =
        host_runner::run_host({"--plugin", plugin, "--length", std::to_string(length), "--midi-out", out}, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    return host_runner::read_midi_out(out);
  }

  host_runner::temp_folder folder;
};

// Note 38 at velocity 100 for 10000 samples; the note-off's velocity is 65.
constexpr uint32_t kNoteOn = 0x90 | 38 << 8 | 100 << 16;
constexpr uint32_t kNoteOff = 0x80 | 38 << 8 | 65 << 16;

TEST_F(GenProgPatch, TheReferenceSynthHearsOneTestNoteAtTheStart) {
  const std::vector<midi_line> sent = Play("MIDI Out(Original)", 120000);
  EXPECT_EQ(sent, (std::vector<midi_line>{{0, kNoteOn}, {10000, kNoteOff}}));
}

// The clone's first note follows the reference's capture of 100 frames, 512 samples apart; the
// next waits for the panel's re-arm and 100 silent samples.
TEST_F(GenProgPatch, TheCloneHearsTheNoteAfterTheReferenceCaptureAndAgainOnceRearmed) {
  const std::vector<midi_line> sent = Play("MIDI Out(Clone)", 200000);
  ASSERT_GE(sent.size(), 4u);
  EXPECT_EQ(sent[0], (midi_line{51200, kNoteOn}));
  EXPECT_EQ(sent[1], (midi_line{61200, kNoteOff}));
  EXPECT_EQ(sent[2].bytes, kNoteOn);
  EXPECT_GT(sent[2].sample, 102400 + 100);
  EXPECT_EQ(sent[3], (midi_line{sent[2].sample + 10000, kNoteOff}));
}

}  // namespace

}  // namespace genprog_test
