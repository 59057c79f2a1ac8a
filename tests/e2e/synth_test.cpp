// The demo synth played through the built plug-in: it sounds, falls silent after its release, and
// gives bit-identical output whatever block sizes the host uses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace synth_test {

namespace {

class Synth : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::PatchWriter patch;
    fixture::build_demo_synth(patch);
    plugin = host_runner::install_patch(folder, "Synth.so", patch);
  }

  host_runner::float_wav play(const std::string& blocks) {
    std::vector<std::string> args = {"--length", "30000", "--blocks", blocks};
    // A chord, a fourth note that takes a further voice, then all released.
    for (const char* midi : {"0:903C64", "10:904064", "97:904364", "5000:904850", "12000:803C00", "12001:804000",
                             "12002:804300", "12003:804800"})
      args.insert(args.end(), {"--midi", midi});
    host_runner::played played;
    host_runner::play_to_wav(plugin, args, folder, played, "synth.wav");
    return played.wav;
  }

  host_runner::temp_folder folder;
  std::string plugin;
};

using host_runner::peak;

}  // namespace

TEST_F(Synth, PlaysAndFallsSilentAfterTheRelease) {
  const auto out = play("512");
  ASSERT_EQ(out.channels.size(), 2u);
  EXPECT_GT(peak(out.channels[0], 1000, 12000), 0.05f);
  EXPECT_LT(peak(out.channels[0], 1000, 12000), 1.0f);
  EXPECT_EQ(out.channels[0], out.channels[1]);
  EXPECT_LT(peak(out.channels[0], 29000, 30000), 1e-3f);
}

TEST_F(Synth, OutputIsBitIdenticalForEveryBlockSplit) {
  const auto reference = play("512");
  ASSERT_FALSE(reference.channels.empty());
  for (const std::string blocks : {"1", "64", "96", "97", "37,1,512,96,5,200,97,64,3,1000"}) {
    const auto out = play(blocks);
    ASSERT_EQ(out.channels.size(), reference.channels.size()) << blocks;
    EXPECT_EQ(out.channels[0], reference.channels[0]) << blocks;
  }
}

}  // namespace synth_test
