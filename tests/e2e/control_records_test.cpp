// A patch holding every panel control class of the displays, editors and entry controls, beside
// a sounding oscillator, embedded in the built plug-in: it loads, and the oscillator plays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/e2e/host_runner.h"
#include "tests/support/control_records.h"
#include "tests/support/patch_writer.h"

namespace {

float peak(const std::vector<float>& samples) {
  float p = 0;
  for (float s : samples) p = std::max(p, std::fabs(s));
  return p;
}

}  // namespace

TEST(ControlRecordsPatch, LoadsAndPlaysTheOscillatorBesideTheControls) {
  host_runner::temp_folder folder;
  {
    fixture::PatchWriter patch;
    CUG* oscillator = patch.add("Oscillator");
    patch.expose(oscillator, "Audio Out");
    patch.expose(oscillator, "Audio Out");
    fixture::add_control_records(patch);
    fixture::write_file(folder.file("patch.rv"), patch.bytes());
  }
  const std::string plugin = folder.file("Controls.so");
  const auto embed = host_runner::run(RV_EMBEDDER_PATH, {RV_PLUGIN_PATH, folder.file("patch.rv"), plugin}, folder);
  ASSERT_EQ(embed.status, 0) << embed.err;

  const std::string wav = folder.file("out.wav");
  const auto played = host_runner::run_host({"--plugin", plugin, "--length", "8820", "--wav", wav}, folder);
  ASSERT_EQ(played.status, 0) << played.out << played.err;
  EXPECT_THAT(played.err, ::testing::Not(::testing::HasSubstr("could not be read")));
  host_runner::float_wav out;
  std::string why;
  ASSERT_TRUE(host_runner::read_float_wav(wav, out, why)) << why;
  ASSERT_EQ(out.channels.size(), 2u);
  EXPECT_GT(peak(out.channels[0]), 0.05f);
  EXPECT_EQ(out.channels[0], out.channels[1]);
}
