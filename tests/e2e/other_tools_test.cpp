// What the built plug-in writes and plays, checked by other programs than its own readers: the MIDI
// Recorder's file read by midicsv, and a note of the Soundfont Player compared with fluidsynth
// playing the same bank, and nothing else. A missing tool skips the check, except in CI, which
// installs them; a tool that cannot read what the test wrote fails it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "controls/control.h"
#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"
#include "tests/support/sf2_writer.h"
#include "tests/support/smf_writer.h"

namespace other_tools_test {

using ::testing::HasSubstr;
using ::testing::Not;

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
  EXPECT_EQ(csv.err, "") << "midicsv found the file damaged";
  EXPECT_THAT(csv.out, HasSubstr("0, 0, Header, 0, 1, "));
  EXPECT_THAT(csv.out, HasSubstr("1, 1000, Note_on_c, 3, 60, 100\n"));
  EXPECT_THAT(csv.out, HasSubstr("1, 1010, Note_off_c, 3, 60, 0\n"));
  EXPECT_THAT(csv.out, HasSubstr("1, 1010, End_track\n"));
  EXPECT_THAT(csv.out, HasSubstr("0, 0, End_of_file\n"));
}

using host_runner::peak;

// The frequency of samples[from, to) from its first and last rising zero crossings, each placed
// between its two samples; 0 with fewer than two.
double frequency(const std::vector<float>& samples, size_t from, size_t to, double rate) {
  double first = -1, last = -1;
  int periods = -1;
  for (size_t i = from + 1; i < to && i < samples.size(); ++i) {
    if (!(samples[i - 1] < 0.0f && samples[i] >= 0.0f)) continue;
    const double at = static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
    if (first < 0) first = at;
    last = at;
    ++periods;
  }
  return periods > 0 ? periods * rate / (last - first) : 0.0;
}

// The first and the last sample louder than a tenth of the loudest: where the note starts and
// where its release has let it fall.
std::pair<size_t, size_t> sounding(const std::vector<float>& samples) {
  const float threshold = peak(samples, 0, samples.size()) / 10;
  size_t first = samples.size(), last = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (std::fabs(samples[i]) <= threshold) continue;
    first = std::min(first, i);
    last = i;
  }
  return {first, last};
}

// fluidsynth says on standard error, with exit status 0, when it cannot read a bank or a song
// (and then plays the song with its own General MIDI bank): its words for that fail the test.
void expect_fluidsynth_read_everything(const host_runner::run_result& rendered) {
  ASSERT_EQ(rendered.status, 0) << rendered.out << rendered.err;
  for (const char* complaint : {"Failed to load", "error", "not a SoundFont or MIDI file"})
    ASSERT_THAT(rendered.err, Not(HasSubstr(complaint))) << rendered.out;
}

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
  // The test's bank is also fluidsynth's fallback, so that nothing but that bank can sound.
  const host_runner::run_result rendered = host_runner::run(
      "/usr/bin/env", {"fluidsynth", "-n",  "-i", "-q",    "-R", "0",
                       "-C",         "0",   "-r", "44100", "-o", "synth.default-soundfont=" + bank,
                       "-T",         "wav", "-O", "float", "-F", theirs,
                       bank,         song},
      folder);
  ASSERT_NO_FATAL_FAILURE(expect_fluidsynth_read_everything(rendered));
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
  // The same pitch, 882 Hz: a semitone is 6 % away.
  const double their_pitch = frequency(fluid, 1000, 9000, 44100);
  EXPECT_NEAR(their_pitch, 882, 882 * 0.01) << "fluidsynth did not play the test's bank";
  EXPECT_NEAR(frequency(mine, 1000, 9000, 44100), their_pitch, their_pitch * 0.01);
  // The same start and end, each at its own level and with its own envelope: fluidsynth starts
  // and ends notes at its blocks of 64 samples.
  const auto [their_start, their_end] = sounding(fluid);
  const auto [my_start, my_end] = sounding(mine);
  EXPECT_NEAR(static_cast<double>(my_start), static_cast<double>(their_start), 160);
  EXPECT_NEAR(static_cast<double>(my_end), static_cast<double>(their_end), 160);
  EXPECT_NEAR(static_cast<double>(their_end), 9188, 400) << "fluidsynth held the note as long as the song";
}

}  // namespace

}  // namespace other_tools_test
