// Every built-in module type in one patch, each in a container of its own: the built plug-in
// loads it, builds every twin and plays, and the modules left unwired neither stop it nor spoil its oscillator's
// sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/module_info.h"
#include "registry/startup.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace every_module_type_test {

namespace {

TEST(EveryModuleType, APatchHoldingOneModuleOfEachTypePlaysThroughThePlugin) {
  fixture::PatchWriter patch;
  CUG* oscillator = patch.add("Oscillator");
  patch.expose(oscillator, "Audio Out");
  // Panel frames ("Panel Group", "Sub Panel", ...) are no modules: they have no twin to build.
  int32_t modules = 0;
  std::vector<std::string> frames;
  for (const module_type_row* row = registry_module_table(); std::string(row->name) != "***"; ++row) {
    // The old host output module takes the host's outputs over from the patch's: unwired, it
    // would silence the oscillator, as it should.
    if (std::string(row->name) == "VST Output") continue;
    // Each in a container of its own: several voice sources in one container is a patch error.
    auto* box = dynamic_cast<CContainer*>(patch.add("Container"));
    ASSERT_NE(box, nullptr);
    try {
      patch.add(row->name, box);
      ++modules;
    } catch (const std::runtime_error&) {
      frames.push_back(row->name);
    }
  }
  EXPECT_GT(modules, 100);
  EXPECT_LE(frames.size(), 3u) << frames.front();

  host_runner::temp_folder folder;
  ASSERT_NO_FATAL_FAILURE(host_runner::embed_patch(folder, patch.bytes(), "Every.so"));
  host_runner::played played;
  ASSERT_NO_FATAL_FAILURE(host_runner::play_to_wav(
      folder.file("Every.so"), {"--length", "9600", "--block", "100", "--midi", "0:903C64"}, folder, played));
  const host_runner::run_result& result = played.run;
  const host_runner::float_wav& wav = played.wav;
  ASSERT_FALSE(wav.channels.empty());
  float peak = 0;
  for (float s : wav.channels[0]) {
    ASSERT_TRUE(std::isfinite(s));
    peak = std::max(peak, std::fabs(s));
  }
  EXPECT_GT(peak, 0.1f) << result.out << result.err;
}

}  // namespace

}  // namespace every_module_type_test
