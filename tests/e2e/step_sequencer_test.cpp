// The step and drum sequencers in the built plug-in, driven by the test host: every step's note at
// its tick, clocks at 24 a beat and Start first, the same samples for any split into host blocks,
// the drum rows on the drum channel, and the following of an outside clock with its Stop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace step_sequencer_test {

namespace {

using Sent = host_runner::midi_line;

constexpr uint32_t kClock = 0xF8;
constexpr uint32_t kStart = 0xFA;
constexpr uint32_t kStop = 0xFC;
constexpr uint32_t kModulationZero = 0x0001B0;
constexpr int32_t kRate = 44100;

uint32_t note(uint32_t status, int32_t pitch, int32_t velocity) {
  return status | static_cast<uint32_t>(pitch) << 8 | static_cast<uint32_t>(velocity) << 16;
}

class SequencerPlugin : public ::testing::Test {
 protected:
  // Renders the patch for length samples with the block sizes and MIDI given; what it sent.
  std::vector<Sent> play(const fixture::PatchWriter& patch, int32_t length, const std::string& blocks,
                         const std::vector<std::string>& midi_in = {}, bool idle = true) {
    const std::string plugin = host_runner::install_patch(folder, "Seq.so", patch);
    std::vector<std::string> args{"--plugin",   plugin,
                                  "--midi-out", folder.file("midi.txt"),
                                  "--rate",     std::to_string(kRate),
                                  "--length",   std::to_string(length),
                                  "--blocks",   blocks};
    if (!idle) args.push_back("--no-idle");
    for (const std::string& m : midi_in) {
      args.push_back("--midi");
      args.push_back(m);
    }
    const host_runner::run_result result = host_runner::run_host(args, folder);
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<Sent> sent = host_runner::read_midi_out(folder.file("midi.txt"));
    std::filesystem::remove(plugin);
    std::filesystem::remove(folder.file("Seq.dat"));
    return sent;
  }

  host_runner::temp_folder folder;
};

// What a sequencer sends in length samples at a tick length that the sample clock carries exactly
// (918.75 at 120 bpm): Start, then at every tick its clock and the bar events due at that tick.
std::vector<Sent> expected_run(double tick_length, int32_t length, int32_t bar_ticks,
                               const std::vector<std::pair<int32_t, uint32_t>>& bar_events) {
  std::vector<Sent> sent{{0, kStart}};
  for (int32_t tick = 0;; ++tick) {
    const auto sample = static_cast<int64_t>(std::floor(tick * tick_length));
    if (sample >= length) break;
    sent.push_back({sample, kClock});
    for (const auto& [at, bytes] : bar_events)
      if (at == tick % bar_ticks) sent.push_back({sample, bytes});
  }
  return sent;
}

struct StepCase {
  const char* name;
  const char* blocks;
  float tempo;
  double tick_length;
};

class StepSequencerPlugin : public SequencerPlugin, public ::testing::WithParamInterface<StepCase> {};

// Four steps: C4, G4 softer, a rest and C5 softest; a bar of 24 ticks with controller 1 at its start.
TEST_P(StepSequencerPlugin, PlaysEachStepAtItsTickForAnyBlockSplit) {
  fixture::PatchWriter patch;
  CStepSeq2* sequencer = fixture::add_step_sequencer(
      patch, {{48, 100, 1, 0, false}, {55, 90, 1, 0, false}, {-1, 100, 1, 0, false}, {60, 70, 1, 0, false}});
  sequencer->SetTempo(GetParam().tempo);
  constexpr int32_t kLength = kRate;
  const std::vector<Sent> sent = play(patch, kLength, GetParam().blocks);
  const std::vector<Sent> expected = expected_run(GetParam().tick_length, kLength, 24,
                                                  {{0, kModulationZero},
                                                   {0, note(0x90, 48, 100)},
                                                   {5, note(0x80, 48, 100)},
                                                   {6, note(0x90, 55, 90)},
                                                   {11, note(0x80, 55, 90)},
                                                   {18, note(0x90, 60, 70)},
                                                   {23, note(0x80, 60, 70)}});
  EXPECT_EQ(sent, expected);
}

INSTANTIATE_TEST_SUITE_P(Splits, StepSequencerPlugin,
                         ::testing::Values(StepCase{"Blocks512", "512", 120.0f, 918.75},
                                           StepCase{"Blocks1And37And96", "1,37,96", 120.0f, 918.75},
                                           StepCase{"Tempo500PlaysAt300", "1000,3", 500.0f, 367.5},
                                           StepCase{"Tempo0PlaysAt1", "64", 0.0f, 110250.0}),
                         [](const ::testing::TestParamInfo<StepCase>& param) { return param.param.name; });

TEST_F(SequencerPlugin, DrumRowsPlayOnTheDrumChannel) {
  fixture::PatchWriter patch;
  // Step 0: accent, kick and closed hi-hat; step 2: snare.
  CDrumSeq* drums = fixture::add_drum_sequencer(patch, {0x1 | 0x2 | 0x800, 0, 0x4, 0});
  drums->FindPlug("Channel")->SetValueText("9");  // channel 10
  constexpr int32_t kLength = kRate / 2;
  const std::vector<Sent> sent = play(patch, kLength, "300");
  const std::vector<Sent> expected = expected_run(918.75, kLength, 24,
                                                  {{0, note(0x99, 35, 110)},
                                                   {0, note(0x99, 42, 110)},
                                                   {1, note(0x89, 35, 110)},
                                                   {1, note(0x89, 42, 110)},
                                                   {12, note(0x99, 38, 90)},
                                                   {13, note(0x89, 38, 90)}});
  EXPECT_EQ(sent, expected);
}

// With "MIDI In" sync it waits for Start, plays a tick per clock, transposes by the key played
// into it, and on Stop sends Stop and then switches the sounding note off where it came on.
TEST_F(SequencerPlugin, FollowsAnOutsideClockUntilStop) {
  fixture::PatchWriter patch;
  CStepSeq2* sequencer = fixture::add_step_sequencer(patch, {{48, 100, 1, 0, false}});
  sequencer->FindPlug("Sync")->SetValueText("1");
  patch.expose(sequencer, "MIDI In");
  const std::vector<Sent> sent =
      play(patch, 2048, "512", {"10:903E40", "20:FA", "600:F8", "700:903C40", "900:FC"});
  const std::vector<Sent> expected{{20, kStart},           {600, kClock},
                                   {600, kModulationZero}, {600, note(0x90, 50, 100)},
                                   {900, kStop},           {900, note(0x80, 50, 0)}};
  EXPECT_EQ(sent, expected);
}

// Song entries 3, 5 and the end: patterns 3 and 5, an empty bar of 6 ticks, then the current
// pattern bar after bar. Without idle calls the panel never follows the song position.
TEST_F(SequencerPlugin, ASongPlaysItsEntriesThenTheCurrentPattern) {
  fixture::PatchWriter patch;
  CStepSeq2* sequencer = fixture::add_step_sequencer(patch, {{48, 100, 1, 0, false}});
  for (const auto& [pattern, pitch] : {std::pair{3, 50}, std::pair{5, 53}}) {
    sequencer->SetPatternStepCount(pattern, 1);
    sequencer->SetStep(pattern, 0, {pitch, 100, 1, 0, false});
  }
  sequencer->SetSongMode(true);
  sequencer->SetSongEntry(0, 3);
  sequencer->SetSongEntry(1, 5);
  sequencer->SetSongEntry(2, -1);
  constexpr int32_t kLastTick = 30;
  const auto length = static_cast<int32_t>(kLastTick * 918.75) + 1;
  const std::vector<Sent> sent = play(patch, length, "128", {}, false);
  std::vector<Sent> expected{{0, kStart}};
  for (int32_t tick = 0; tick <= kLastTick; ++tick) {
    const auto sample = static_cast<int64_t>(tick * 918.75);
    expected.push_back({sample, kClock});
    const int32_t pitch = tick < 6 ? 50 : tick < 12 ? 53 : tick < 18 ? -1 : 48;
    if (pitch < 0) continue;
    if (tick % 6 == 0) {
      expected.push_back({sample, kModulationZero});
      expected.push_back({sample, note(0x90, pitch, 100)});
    } else if (tick % 6 == 5) {
      expected.push_back({sample, note(0x80, pitch, 100)});
    }
  }
  EXPECT_EQ(sent, expected);
}

}  // namespace

}  // namespace step_sequencer_test
