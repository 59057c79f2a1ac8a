// A patch holding every panel-layout and skin record beside an oscillator, embedded in the built
// plug-in: it loads and plays the oscillator; a damaged skin list gives no effect.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/e2e/host_runner.h"
#include "tests/support/panel_records.h"
#include "tests/support/patch_writer.h"

namespace panel_records_test {

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// An oscillator on both host outputs, and the panel records beside it.
void build_patch(fixture::PatchWriter& patch) {
  CUG* oscillator = patch.add("Oscillator");
  patch.expose(oscillator, "Audio Out");
  patch.expose(oscillator, "Audio Out");
  fixture::add_panel_records(patch);
}

class PanelRecordsPlugin : public ::testing::Test {
 protected:
  // Embeds the patch's bytes in a copy of the plug-in and plays it.
  host_runner::run_result play(const std::vector<uint8_t>& bytes, host_runner::float_wav* wav = nullptr) {
    const std::string plugin = folder.file("Panels.so");
    std::filesystem::remove(plugin);
    host_runner::embed_patch(folder, bytes, "Panels.so");
    const std::string out = folder.file("out.wav");
    auto result = host_runner::run_host({"--plugin", plugin, "--length", "4800", "--wav", out}, folder);
    if (wav && result.status == 0) {
      std::string why;
      EXPECT_TRUE(host_runner::read_float_wav(out, *wav, why)) << why;
    }
    return result;
  }

  host_runner::temp_folder folder;
};

TEST_F(PanelRecordsPlugin, PatchWithEveryPanelRecordLoadsAndPlays) {
  fixture::PatchWriter patch;
  build_patch(patch);
  host_runner::float_wav wav;
  const auto result = play(patch.bytes(), &wav);
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_THAT(result.err, Not(HasSubstr("could not be read")));
  ASSERT_EQ(wav.channels.size(), 2u);
  float peak = 0;
  for (float s : wav.channels[0]) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.1f);
  EXPECT_EQ(wav.channels[0], wav.channels[1]);
}

TEST_F(PanelRecordsPlugin, DamagedSkinListGivesNoEffect) {
  fixture::PatchWriter patch;
  build_patch(patch);
  // The knob's word count no longer matches its 2 x 2 picture.
  const auto damaged = fixture::replace_first(patch.bytes(), {4, 0, 0, 0, 1, 0, 0, 0}, {5, 0, 0, 0, 1, 0, 0, 0});
  ASSERT_NE(damaged, patch.bytes());
  const auto result = play(damaged);
  EXPECT_NE(result.status, 0);
  EXPECT_THAT(result.err, HasSubstr("The patch could not be read"));
}

}  // namespace

}  // namespace panel_records_test
