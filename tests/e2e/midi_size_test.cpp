// MIDI from hosts of both kinds: the byteSize of a MIDI event is the size after its type and size
// words (24, as the interface documents it) for some hosts and the whole record (32) for others.
// The synth, a filter back to the host and the recorder all take the host's MIDI of either size.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace midi_size_test {

namespace {

const char* const kSizes[] = {"24", "32"};

class MidiSize : public ::testing::Test {
 protected:
  // Runs the host with the MIDI given, sent with byteSize size; fails fatally when the run fails.
  void play(const host_runner::temp_folder& folder, const fixture::PatchWriter& patch, const std::string& size,
            std::vector<std::string> args) {
    const std::string plugin = host_runner::install_patch(folder, "Sized.so", patch);
    args.insert(args.begin(), {"--plugin", plugin, "--midi-size", size});
    const host_runner::run_result r = host_runner::run_host(args, folder);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
};

}  // namespace

TEST_F(MidiSize, TheSynthSoundsANote) {
  for (const std::string size : kSizes) {
    SCOPED_TRACE("byteSize " + size);
    host_runner::temp_folder folder;
    fixture::PatchWriter patch;
    fixture::build_demo_synth(patch);
    ASSERT_NO_FATAL_FAILURE(
        play(folder, patch, size, {"--length", "8000", "--wav", folder.file("out.wav"), "--midi", "0:903C64"}));
    host_runner::float_wav wav;
    std::string why;
    ASSERT_TRUE(host_runner::read_float_wav(folder.file("out.wav"), wav, why)) << why;
    ASSERT_FALSE(wav.channels.empty());
    float peak = 0;
    for (float v : wav.channels[0]) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.05f);
  }
}

TEST_F(MidiSize, AFilterPassesTheHostsMidiBackToTheHost) {
  for (const std::string size : kSizes) {
    SCOPED_TRACE("byteSize " + size);
    host_runner::temp_folder folder;
    fixture::PatchWriter patch;
    CUG* filter = patch.add("MIDI Filter");
    patch.expose(filter, "MIDI In");
    patch.expose(filter, "MIDI Out");
    ASSERT_NO_FATAL_FAILURE(play(folder, patch, size,
                                 {"--length", "2000", "--block", "128", "--midi-out", folder.file("midi.txt"),
                                  "--midi", "100:903C64", "--midi", "900:803C00"}));
    EXPECT_EQ(host_runner::read_file(folder.file("midi.txt")), "100 90 3c 64\n900 80 3c 00\n");
  }
}

TEST_F(MidiSize, ARecorderWritesTheHostsNotes) {
  for (const std::string size : kSizes) {
    SCOPED_TRACE("byteSize " + size);
    host_runner::temp_folder folder;
    fixture::PatchWriter patch;
    CUG* recorder = patch.add("MIDI Recorder");
    patch.expose(recorder, "MIDI In");
    // The plug-in's files folder is named after it.
    std::filesystem::create_directories(folder.file("Sized"));
    ASSERT_NO_FATAL_FAILURE(
        play(folder, patch, size, {"--length", "50000", "--midi", "44100:903C64", "--midi", "44541:803C00"}));
    const std::string bytes = host_runner::read_file(folder.file("Sized/ravelco.mid"));
    const std::vector<uint8_t> file(bytes.begin(), bytes.end());
    // clang-format off
    const std::vector<uint8_t> expected = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0xE7, 0x28,
                                           'M', 'T', 'r', 'k', 0, 0, 0, 13,
                                           0x87, 0x68, 0x90, 0x3C, 0x64,  // 1000 ms
                                           0x0A, 0x80, 0x3C, 0x00,        // 10 ms later
                                           0x00, 0xFF, 0x2F, 0x00};
    // clang-format on
    EXPECT_EQ(file, expected);
  }
}

}  // namespace midi_size_test
