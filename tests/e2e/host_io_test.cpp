// Host audio and MIDI through a loaded patch, as a host drives it: sample-exact for any block
// size, the host's signals apart on each channel, MIDI thru at the right deltas, accumulating
// output, and silence without an engine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>

#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace host_io_test {

using ::testing::HasSubstr;

namespace {

using host_runner::install_plugin;

// Two audio inputs wired, through one float adder each, to two audio outputs in swapped order,
// and the MIDI input wired through a MIDI adder to the MIDI output.
void pass_through_patch(fixture::PatchWriter& patch) {
  CUG* left = patch.add("Float Adder");
  CUG* right = patch.add("Float Adder");
  CUG* midi = patch.add("MIDI Adder2");
  patch.expose(left, "In");
  patch.expose(right, "In");
  patch.expose(right, "Out");
  patch.expose(left, "Out");
  patch.expose(midi, "In");
  patch.expose(midi, "Out");
}

struct Rendered {
  host_runner::run_result run;
  host_runner::float_wav wav;
  std::string midi;
};

Rendered render(const std::string& plugin, const host_runner::temp_folder& folder, std::vector<std::string> args) {
  Rendered r;
  const std::string wav = folder.file("out.wav"), midi = folder.file("midi.txt");
  args.insert(args.begin(), {"--plugin", plugin, "--wav", wav, "--midi-out", midi});
  r.run = host_runner::run_host(args, folder);
  std::string why;
  if (r.run.status == 0) {
    EXPECT_TRUE(host_runner::read_float_wav(wav, r.wav, why)) << why;
  }
  r.midi = host_runner::read_file(midi);
  return r;
}

class HostIo : public ::testing::Test {
 protected:
  void SetUp() override {
    pass_through_patch(patch);
    plugin = install_plugin(folder, "Thru.so");
    patch.write_data_file_for(plugin);
    // Two different signals, so that a swap or a shift shows.
    std::vector<std::vector<float>> in(2, std::vector<float>(kFrames));
    for (int i = 0; i < kFrames; ++i) {
      in[0][i] = static_cast<float>(i % 1000) / 1000.0f - 0.5f;
      in[1][i] = 0.25f * std::sin(0.01f * static_cast<float>(i));
    }
    input = in;
    host_runner::write_float_wav(folder.file("in.wav"), in);
  }

  static constexpr int kFrames = 20000;
  fixture::PatchWriter patch;
  host_runner::temp_folder folder;
  std::string plugin;
  std::vector<std::vector<float>> input;
};

}  // namespace

TEST_F(HostIo, PassThroughIsBitExactForEveryBlockSize) {
  for (const std::string blocks : {"1", "37", "95", "96", "97", "250", "4096", "1,37,96,250,4096,3,97,95"}) {
    Rendered r =
        render(plugin, folder,
               {"--blocks", blocks, "--length", std::to_string(kFrames), "--input-wav", folder.file("in.wav")});
    ASSERT_EQ(r.run.status, 0) << blocks << r.run.out << r.run.err;
    ASSERT_EQ(r.wav.channels.size(), 2u);
    ASSERT_EQ(r.wav.frames(), static_cast<size_t>(kFrames));
    EXPECT_EQ(r.wav.channels[0], input[1]) << blocks;
    EXPECT_EQ(r.wav.channels[1], input[0]) << blocks;
  }
}

TEST_F(HostIo, TheHostsSignalsDifferOnEachChannel) {
  // So that a plug-in, or a plug-in it hosts, that swaps or merges channels shows it.
  constexpr int kLength = 3000;
  const double step = 2 * std::numbers::pi * 441.0 / 44100.0;
  const struct {
    const char* signal;
    std::function<float(int, int)> value;  // of sample and channel
  } cases[] = {
      {"sine:441",
       [&](int i, int c) { return static_cast<float>(0.5 * std::sin(step * i + std::numbers::pi / 2 * c)); }},
      {"ramp", [](int i, int c) { return static_cast<float>((i + 4096 * c) & 0xffff) / 65536.0f; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    Rendered r =
        render(plugin, folder, {"--blocks", "1,37,96", "--length", std::to_string(kLength), "--input", c.signal});
    ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    ASSERT_EQ(r.wav.channels.size(), 2u);
    ASSERT_EQ(r.wav.frames(), static_cast<size_t>(kLength));
    for (int i = 0; i < kLength; ++i) {
      // The patch swaps the channels.
      ASSERT_NEAR(r.wav.channels[0][i], c.value(i, 1), 1e-6f) << "sample " << i;
      ASSERT_NEAR(r.wav.channels[1][i], c.value(i, 0), 1e-6f) << "sample " << i;
    }
  }
}

TEST_F(HostIo, MidiComesBackAtItsDelta) {
  // Block 64: an event at delta 10 of the first call, one at delta -3 of the second.
  Rendered r = render(plugin, folder,
                      {"--block", "64", "--length", "256", "--raw-delta", "0:10:903C64", "--raw-delta",
                       "64:-3:C305", "--raw-delta", "128:0:D040"});
  ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
  EXPECT_EQ(r.midi, "10 90 3c 64\n64 c3 05 ff\n128 d0 40 ff\n");
}

TEST_F(HostIo, AccumulatingProcessAddsIntoTheHostBuffers) {
  Rendered r = render(
      plugin, folder,
      {"--accumulate", "--prefill", "const:0.25", "--block", "100", "--length", "1000", "--input", "const:0.5"});
  ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
  for (const auto& channel : r.wav.channels)
    for (float v : channel) ASSERT_EQ(v, 0.75f);
}

TEST_F(HostIo, CanDoAnswersForTheMidiPlugs) {
  const auto result = host_runner::run_host({"--plugin", plugin, "--print"}, folder);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("numInputs      2\n"));
  EXPECT_THAT(result.out, HasSubstr("numOutputs     2\n"));
  EXPECT_THAT(result.out, HasSubstr("canDo receiveVstMidiEvent  1\n"));
  EXPECT_THAT(result.out, HasSubstr("canDo sendVstMidiEvent     1\n"));
  EXPECT_THAT(result.out, HasSubstr("canDo receiveVstMidiEvents 0\n"));
  // Host wants MIDI at resume; the output pins carry the main container's plug names.
  EXPECT_THAT(result.out, HasSubstr("output 0 \""));
}

TEST(HostIoWithoutMidi, CanDoSaysNoForMissingMidiPlugs) {
  fixture::PatchWriter patch;
  CUG* adder = patch.add("Float Adder");
  patch.expose(adder, "Out");
  host_runner::temp_folder folder;
  const std::string plugin = install_plugin(folder, "Quiet.so");
  patch.write_data_file_for(plugin);
  const auto result = host_runner::run_host({"--plugin", plugin, "--print"}, folder);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("canDo receiveVstMidiEvent  -1\n"));
  EXPECT_THAT(result.out, HasSubstr("canDo sendVstMidiEvent     -1\n"));
}

TEST(HostIoOscillator, DefaultOscillatorPlaysItsPitchThroughTheHost) {
  // "New Osc", kept for old patches, is the same oscillator.
  for (const char* type : {"Oscillator", "New Osc"}) {
    SCOPED_TRACE(type);
    fixture::PatchWriter patch;
    CUG* oscillator = patch.add(type);
    patch.expose(oscillator, "Audio Out");
    host_runner::temp_folder folder;
    const std::string plugin = install_plugin(folder, "Osc.so");
    patch.write_data_file_for(plugin);
    const auto result = host_runner::run_host({"--plugin", plugin, "--length", "44100", "--block", "333"}, folder);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("pitch 440.0"));
    EXPECT_THAT(result.out, HasSubstr("peak 0.49"));
  }
}

TEST(HostIoFeedback, FeedbackPatchIsSilentAndSaysSoOnce) {
  fixture::PatchWriter patch;
  CUG* a = patch.add("Float Adder");
  CUG* b = patch.add("Float Adder");
  patch.wire(a, "Out", b, "In");
  patch.wire(b, "Out", a, "In");
  patch.expose(b, "Out");
  host_runner::temp_folder folder;
  const std::string plugin = install_plugin(folder, "Loop.so");
  patch.write_data_file_for(plugin);
  const std::string wav = folder.file("out.wav");
  const auto result = host_runner::run_host(
      {"--plugin", plugin, "--length", "2000", "--block", "500", "--prefill", "const:0.5", "--wav", wav}, folder);
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string message = "Ravelcord: This patch contains a FEEDBACK path";
  const size_t first = result.err.find(message);
  EXPECT_NE(first, std::string::npos) << result.err;
  EXPECT_EQ(result.err.find(message, first + 1), std::string::npos) << result.err;
  host_runner::float_wav out;
  std::string why;
  ASSERT_TRUE(host_runner::read_float_wav(wav, out, why)) << why;
  for (float v : out.channels.at(0)) ASSERT_EQ(v, 0.0f);
}

}  // namespace host_io_test
