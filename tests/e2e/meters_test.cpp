// The LED, peak meter and volt meter in the built plug-in: fed by an oscillator and by the host's
// sine, they measure while the host plays, and the volt meter's reading reaches the panel's
// parameter text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "controls/control.h"
#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace meters_test {

namespace {

using host_runner::temp_folder;

TEST(MetersInThePlugin, MetersFedByAnOscillatorAndTheHostsSinePlayAndTheVoltMeterReadsTheSinesRms) {
  fixture::PatchWriter patch;
  CUG* oscillator = patch.add("Oscillator");
  patch.expose(oscillator, "Audio Out");
  for (const char* type : {"LED Indicator", "Peak Meter", "Volt Meter"})
    patch.wire(oscillator, "Audio Out", patch.add(type), "Signal in");
  auto* rms = static_cast<CControl*>(patch.add("Volt Meter"));
  fixture::plug_or_throw(rms, "Mode")->SetValueText("1");
  patch.expose(rms, "Signal in");
  temp_folder folder;
  const std::string plugin = host_runner::install_patch(folder, "Meters.so", patch);
  host_runner::played played;
  ASSERT_NO_FATAL_FAILURE(host_runner::play_to_wav(
      plugin, {"--input", "sine:210:0.5", "--length", "48000", "--block", "256", "--print-end"}, folder, played));
  ASSERT_FALSE(played.wav.channels.empty());
  float peak = 0.0f;
  for (float s : played.wav.channels[0]) {
    ASSERT_TRUE(std::isfinite(s));
    peak = std::max(peak, std::fabs(s));
  }
  EXPECT_GT(peak, 0.1f);
  // 0.5 peak (5 V): 5 / sqrt(2) V.
  bool found = false;
  for (const host_runner::parameter_line& line : host_runner::parameter_lines(played.run.out)) {
    if (line.index != rms->get_order_index()) continue;
    found = true;
    EXPECT_EQ(line.display, "3.54");
  }
  EXPECT_TRUE(found) << played.run.out;
}

}  // namespace

}  // namespace meters_test
