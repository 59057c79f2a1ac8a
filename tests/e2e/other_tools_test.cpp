// What the built plug-in writes and plays, checked by other programs than its own readers: the MIDI
// Recorder's file read by midicsv, and a note of the Soundfont Player compared with fluidsynth
// playing the same bank. A missing tool skips the check, except in CI, which installs them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/control.h"
#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"
#include "tests/support/sf2_writer.h"
#include "tests/support/smf_writer.h"

namespace other_tools_test {

using ::testing::HasSubstr;

namespace {

TEST(OtherTools, MidicsvReadsTheRecordersFile) {
  REQUIRE_TOOL("midicsv");
  fixture::PatchWriter patch;
  CUG* recorder = patch.add("MIDI Recorder");
  patch.expose(recorder, "MIDI In");
  host_runner::temp_folder folder;
  std::filesystem::create_directories(folder.file("Take"));
  const std::string plugin = host_runner::install_patch(folder, "Take.so", patch);
  const host_runner::run_result played = host_runner::run_host(
      {"--plugin", plugin, "--length", "50000", "--midi", "44100:933C64", "--midi", "44541:833C00"}, folder);
  ASSERT_EQ(played.status, 0) << played.out << played.err;

  const host_runner::run_result csv =
      host_runner::run("/usr/bin/env", {"midicsv", folder.file("Take/ravelco.mid")}, folder);
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_THAT(csv.out, HasSubstr("0, 0, Header, 0, 1, "));
  EXPECT_THAT(csv.out, HasSubstr("1, 1000, Note_on_c, 3, 60, 100\n"));
  EXPECT_THAT(csv.out, HasSubstr("1, 1010, Note_off_c, 3, 60, 0\n"));
  EXPECT_THAT(csv.out, HasSubstr("1, 1010, End_track\n"));
  EXPECT_THAT(csv.out, HasSubstr("0, 0, End_of_file\n"));
}

// Rising zero crossings of samples[from, to).
int rising_crossings(const std::vector<float>& samples, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from + 1; i < to && i < samples.size(); ++i)
    if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) ++n;
  return n;
}

using host_runner::peak;

TEST(OtherTools, TheSoundfontPlayerPlaysANoteAsFluidsynthDoes) {
  REQUIRE_TOOL("fluidsynth");
  host_runner::temp_folder folder;
  const std::string bank = folder.file("tiny.sf2");
  fixture::write_file(bank, sf2_writer::write(sf2_writer::sine_bank()));

  // Note 81, an octave above the sample's root key, held for 40 ticks of 229.6875 samples (120 bpm,
  // 96 ticks a quarter note): 9187.5 samples.
  const std::string song = folder.file("note.mid");
  fixture::write_file(song, fixture::smf_file_bytes(96, {{{0, {0x90, 81, 100}}, {40, {0x80, 81, 0}}}}));
  const std::string theirs = folder.file("fluidsynth.wav");
  const host_runner::run_result rendered =
      host_runner::run("/usr/bin/env",
                       {"fluidsynth", "-n", "-i", "-q", "-R", "0", "-C", "0", "-r", "44100", "-T", "wav", "-O",
                        "float", "-F", theirs, bank, song},
                       folder);
  ASSERT_EQ(rendered.status, 0) << rendered.out << rendered.err;
  host_runner::float_wav reference;
  std::string why;
  ASSERT_TRUE(host_runner::read_float_wav(theirs, reference, why)) << why;

  fixture::PatchWriter patch;
  patch.header.option_word = 1;  // an instrument
  auto* voices = static_cast<CContainer*>(patch.add("Container"));
  auto* player = static_cast<CControl*>(patch.add("Soundfont Player", voices));
  player->FillAllPrograms("tiny.sf2");
  CUG* io = patch.main().GetIOModule();
  ASSERT_TRUE(patch.expose(player, "MIDI In")->Connect(io->LastBoundaryPlug()));
  ASSERT_TRUE(patch.expose(player, "Left Out")->Connect(io->LastBoundaryPlug()));
  patch.embed(bank);
  const std::string plugin = host_runner::install_patch(folder, "Sf.so", patch);
  host_runner::played ours;
  ASSERT_NO_FATAL_FAILURE(host_runner::play_to_wav(
      plugin, {"--length", "20000", "--midi", "0:905164", "--midi", "9188:805100"}, folder, ours));

  ASSERT_FALSE(ours.wav.channels.empty());
  ASSERT_FALSE(reference.channels.empty());
  const std::vector<float>& mine = ours.wav.channels[0];
  const std::vector<float>& fluid = reference.channels[0];
  // The same pitch: 882 Hz gives 160 rising crossings in 8000 samples.
  EXPECT_NEAR(rising_crossings(mine, 1000, 9000), 160, 1);
  EXPECT_NEAR(rising_crossings(fluid, 1000, 9000), rising_crossings(mine, 1000, 9000), 1);
  // Both sound while the key is down and fade once it is let go, each at its own level and with
  // its own envelope: the comparison is of the pitch.
  EXPECT_GT(peak(mine, 1000, 9000), 0.1f);
  EXPECT_GT(peak(fluid, 1000, 9000), 0.01f);
  EXPECT_LT(peak(mine, 12000, 20000), 1e-4f);
  EXPECT_LT(peak(fluid, 12000, 20000), peak(fluid, 1000, 9000) / 2);
}

}  // namespace

}  // namespace other_tools_test
