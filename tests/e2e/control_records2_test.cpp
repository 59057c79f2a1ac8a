// A patch holding the sequencers, the self-drawing panels, the keyboards, the SoundFont panels and
// the hosted plug-in documents beside an oscillator loads in the built plug-in and plays the
// oscillator; the module plug-in whose type is missing is reported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/control_records2.h"

namespace control_records2_test {

TEST(ControlRecords2, APatchHoldingEveryClassLoadsAndPlays) {
  host_runner::temp_folder folder;
  std::string plugin;
  {
    fixture::PatchWriter patch;
    CUG* oscillator = patch.add("Oscillator");
    fixture::plug_or_throw(oscillator, "Waveform")->SetValueText("0");
    fixture::plug_or_throw(oscillator, "Audio Out")->Connect(patch.main().GetIOModule()->LastBoundaryPlug());
    fixture::add_control_records2(patch);
    plugin = host_runner::install_patch(folder, "Records2.so", patch);
  }
  host_runner::played played;
  ASSERT_NO_FATAL_FAILURE(
      host_runner::play_to_wav(plugin, {"--length", "4096", "--block", "256"}, folder, played));
  EXPECT_THAT(played.run.err, ::testing::HasSubstr("Can't load RV Plugin. >RvMissingPlugin"));
  const host_runner::float_wav& out = played.wav;
  ASSERT_FALSE(out.channels.empty());
  float peak = 0.0f;
  for (float sample : out.channels[0]) {
    ASSERT_TRUE(std::isfinite(sample));
    peak = std::max(peak, std::fabs(sample));
  }
  EXPECT_GT(peak, 0.1f);
}

}  // namespace control_records2_test
