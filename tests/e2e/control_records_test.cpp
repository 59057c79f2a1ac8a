// A patch holding every panel control class of the displays, editors and entry controls, beside
// a sounding oscillator, embedded in the built plug-in: it loads, and the oscillator plays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/e2e/host_runner.h"
#include "tests/support/control_records.h"
#include "tests/support/patch_writer.h"

namespace control_records_test {

namespace {

using host_runner::peak;

}  // namespace

TEST(ControlRecordsPatch, LoadsAndPlaysTheOscillatorBesideTheControls) {
  host_runner::temp_folder folder;
  {
    fixture::PatchWriter patch;
    CUG* oscillator = patch.add("Oscillator");
    patch.expose(oscillator, "Audio Out");
    patch.expose(oscillator, "Audio Out");
    fixture::add_control_records(patch);
    ASSERT_NO_FATAL_FAILURE(host_runner::embed_patch(folder, patch.bytes(), "Controls.so"));
  }
  host_runner::played played;
  ASSERT_NO_FATAL_FAILURE(
      host_runner::play_to_wav(folder.file("Controls.so"), {"--length", "8820"}, folder, played));
  EXPECT_THAT(played.run.err, ::testing::Not(::testing::HasSubstr("could not be read")));
  const host_runner::float_wav& out = played.wav;
  ASSERT_EQ(out.channels.size(), 2u);
  EXPECT_GT(peak(out.channels[0]), 0.05f);
  EXPECT_EQ(out.channels[0], out.channels[1]);
}

}  // namespace control_records_test
