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

TEST(ControlRecords2, APatchHoldingEveryClassLoadsAndPlays) {
  host_runner::temp_folder folder;
  const std::string plugin = host_runner::install_plugin(folder, "Records2.so");
  {
    fixture::PatchWriter patch;
    CUG* oscillator = patch.add("Oscillator");
    fixture::plug_or_throw(oscillator, "Waveform")->SetValueText("0");
    fixture::plug_or_throw(oscillator, "Audio Out")->Connect(patch.main().GetIOModule()->LastBoundaryPlug());
    fixture::add_control_records2(patch);
    patch.write_data_file_for(plugin);
  }
  const std::string wav = folder.file("out.wav");
  const auto result =
      host_runner::run_host({"--plugin", plugin, "--length", "4096", "--block", "256", "--wav", wav}, folder);
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_THAT(result.err, ::testing::HasSubstr("Can't load RV Plugin. >RvMissingPlugin"));
  host_runner::float_wav out;
  std::string why;
  ASSERT_TRUE(host_runner::read_float_wav(wav, out, why)) << why;
  ASSERT_FALSE(out.channels.empty());
  float peak = 0.0f;
  for (float sample : out.channels[0]) {
    ASSERT_TRUE(std::isfinite(sample));
    peak = std::max(peak, std::fabs(sample));
  }
  EXPECT_GT(peak, 0.1f);
}
