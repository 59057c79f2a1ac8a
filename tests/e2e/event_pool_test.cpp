// Patches that queue more events than the engine keeps records for.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace event_pool_test {

namespace {

using host_runner::temp_folder;

// Dividing by 1 V leaves every sample as it was; several sources into one input are summed.
CUG* pass_through(fixture::PatchWriter& patch) {
  CUG* module = patch.add("Divide");
  fixture::plug_or_throw(module, "Input 2")->SetValueText("1");
  return module;
}

// Plays in (one channel per vector) through the plug-in in odd host blocks and reads the output
// back; the host must end cleanly and report nothing.
void play_through(const std::string& plugin, const temp_folder& folder, const std::vector<std::vector<float>>& in,
                  host_runner::float_wav& out) {
  host_runner::write_float_wav(folder.file("in.wav"), in);
  const host_runner::run_result run = host_runner::run_host(
      {"--plugin", plugin, "--wav", folder.file("out.wav"), "--input-wav", folder.file("in.wav"), "--blocks",
       "1,37,96,250,97", "--length", std::to_string(in[0].size())},
      folder, 120);
  ASSERT_FALSE(run.timed_out);
  ASSERT_EQ(run.signal, 0) << run.err;
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // Lost events are no error the user could act on: the plug-in reports none.
  EXPECT_EQ(run.err, "");
  std::string why;
  ASSERT_TRUE(host_runner::read_float_wav(folder.file("out.wav"), out, why)) << why;
}

TEST(EventPoolInThePlugin, EveryModuleStartsInAPatchWithMoreWiredInputsThanThePoolHasRecords) {
  // Before the first sample every wired input holds its first state change, here over 40,000 of
  // them at once. The two modules the host hears sit at both ends of the document, so that one of
  // them opens after all the others, whichever way round the engine opens them; a module whose
  // first change is lost never starts, and its output stays silent.
  constexpr int kModules = 20000;
  constexpr int kInputsPerHub = 400;
  fixture::PatchWriter patch;
  CUG* heard_first = pass_through(patch);
  CUG* hub = nullptr;
  int wired = 0;
  for (int i = 0; i < kModules; ++i) {
    CUG* module = pass_through(patch);
    for (const char* input : {"Input 1", "Input 2"}) {
      if (wired++ % kInputsPerHub == 0) hub = pass_through(patch);
      patch.wire(hub, "Output", module, input);
    }
  }
  CUG* heard_last = pass_through(patch);
  for (CUG* heard : {heard_first, heard_last}) {
    patch.expose(heard, "Input 1");
    patch.expose(heard, "Output");
  }

  temp_folder folder;
  const std::string plugin = host_runner::install_patch(folder, "wide_inputs.so", patch);
  constexpr int kFrames = 1200;
  std::vector<float> in(kFrames);
  for (int t = 0; t < kFrames; ++t) in[t] = 0.4f * std::sin(0.03f * static_cast<float>(t));
  host_runner::float_wav wav;
  ASSERT_NO_FATAL_FAILURE(play_through(plugin, folder, {in, in}, wav));
  ASSERT_EQ(wav.channels.size(), 2u);
  for (size_t k = 0; k < wav.channels.size(); ++k) {
    SCOPED_TRACE(k == 0 ? "first" : "last");
    ASSERT_EQ(wav.channels[k].size(), static_cast<size_t>(kFrames));
    for (int t = 0; t < kFrames; ++t) ASSERT_EQ(wav.channels[k][t], in[t]) << t;
  }
}

TEST(EventPoolInThePlugin, APatchThatQueuesMoreEventsThanThePoolHoldsKeepsRenderingFiniteSamples) {
  // The host's input reaches kLeaves modules through a row of hubs, and their outputs are summed
  // in groups of five, level by level, into the one that feeds the host. Every wire into an input
  // holds an event before the first sample, and every change a module passes on while the first
  // samples render queues one more on each wire out of it: far more than the pool holds, both
  // at engine start and while rendering. No plug has so many wires that building the patch
  // slows down.
  constexpr int kLeaves = 20000;
  constexpr int kLeavesPerHub = 200;
  fixture::PatchWriter patch;
  CUG* source = pass_through(patch);
  patch.expose(source, "Input 1");
  std::vector<CUG*> level;
  CUG* hub = nullptr;
  for (int i = 0; i < kLeaves; ++i) {
    if (i % kLeavesPerHub == 0) {
      hub = pass_through(patch);
      patch.wire(source, "Output", hub, "Input 1");
    }
    level.push_back(pass_through(patch));
    patch.wire(hub, "Output", level.back(), "Input 1");
  }
  while (level.size() > 1) {
    std::vector<CUG*> sums;
    for (size_t i = 0; i < level.size(); ++i) {
      if (i % 5 == 0) sums.push_back(pass_through(patch));
      patch.wire(level[i], "Output", sums.back(), "Input 1");
    }
    level = std::move(sums);
  }
  patch.expose(level[0], "Output");

  temp_folder folder;
  const std::string plugin = host_runner::install_patch(folder, "wide.so", patch);
  constexpr int kFrames = 1200;
  std::vector<float> in(kFrames);
  for (int t = 0; t < kFrames; ++t) in[t] = std::round(100.0f * std::sin(0.03f * static_cast<float>(t))) / 256.0f;
  host_runner::float_wav wav;
  ASSERT_NO_FATAL_FAILURE(play_through(plugin, folder, {in}, wav));
  ASSERT_EQ(wav.channels.size(), 1u);
  ASSERT_EQ(wav.channels[0].size(), static_cast<size_t>(kFrames));
  // Changes that found no record are lost, which leaves some modules behind, but the host gets
  // only finite samples and never more than every module passing its input on would give.
  for (int t = 0; t < kFrames; ++t) {
    const float sample = wav.channels[0][t];
    ASSERT_TRUE(std::isfinite(sample)) << t;
    ASSERT_LE(std::fabs(sample), kLeaves * std::fabs(in[t])) << t;
  }
}

}  // namespace

}  // namespace event_pool_test
