// The MIDI Player in the built plug-in, driven by the test host with a file embedded in the
// patch: the timing of the default tempo, files of unusual shapes played note for note, and
// loops of no length or shorter than a sample, with the clock starting again at each loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"
#include "tests/support/smf_writer.h"

namespace midi_player_test {

namespace {

using fixture::smf_event_bytes;
using fixture::smf_file_bytes;

struct Sent {
  int64_t sample;
  uint32_t bytes;  // status | data1 << 8 | data2 << 16
  bool operator==(const Sent&) const = default;
};

const std::vector<uint8_t> kNoteOn = {0x90, 60, 100};
const std::vector<uint8_t> kNoteOff = {0x80, 60, 0};
constexpr uint32_t kOn = 0x643C90;
constexpr uint32_t kOff = 0x3C80;

class MidiPlayerPlugin : public ::testing::Test {
 protected:
  // Plays the file through a MIDI Player with "Loop Mode" as given; everything the plug-in sent.
  std::vector<Sent> play(const std::vector<uint8_t>& song, bool loop, int32_t length, const char* blocks = "512") {
    fixture::PatchWriter patch;
    const std::string file = folder.file("song.mid");
    fixture::write_file(file, song);
    CUG* player = patch.add("MIDI Player");
    player->FindPlug("File Name")->SetValueText("song");
    player->FindPlug("Loop Mode")->SetValueText(loop ? "1" : "0");
    patch.expose(player, "MIDI Out");
    patch.embed(file);
    std::filesystem::remove(file);
    const std::string plugin = host_runner::install_patch(folder, "Player.so", patch);
    const host_runner::run_result result =
        host_runner::run_host({"--plugin", plugin, "--midi-out", folder.file("midi.txt"), "--length",
                               std::to_string(length), "--blocks", blocks},
                              folder);
    EXPECT_EQ(result.status, 0) << result.err;
    errors = result.err;
    std::vector<Sent> sent;
    std::istringstream in(host_runner::read_file(folder.file("midi.txt")));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      Sent s{0, 0};
      words >> s.sample;
      std::string hex;
      for (int shift = 0; words >> hex; shift += 8)
        s.bytes |= static_cast<uint32_t>(std::stoul(hex, nullptr, 16)) << shift;
      sent.push_back(s);
    }
    std::filesystem::remove(plugin);
    std::filesystem::remove(folder.file("Player.dat"));
    return sent;
  }
  static std::vector<int64_t> times_of(const std::vector<Sent>& sent, uint32_t bytes) {
    std::vector<int64_t> times;
    for (const Sent& s : sent)
      if (s.bytes == bytes) times.push_back(s.sample);
    return times;
  }

  host_runner::temp_folder folder;
  std::string errors;
};

TEST_F(MidiPlayerPlugin, AFileWithoutATempoPlaysAtExactly120BeatsAMinute) {
  // Division 96 at 44.1 kHz: 229 11/16 samples a tick, a clock every 4 ticks.
  const std::vector<Sent> sent =
      play(smf_file_bytes(96, {{{0, kNoteOn}, {16, kNoteOff}, {80, kNoteOn}}}), false, 23000);
  const std::vector<int64_t> clocks = times_of(sent, 0xF8);
  ASSERT_GE(clocks.size(), 25u);
  EXPECT_EQ(std::vector<int64_t>(clocks.begin(), clocks.begin() + 5),
            (std::vector<int64_t>{0, 918, 1837, 2756, 3675}));
  EXPECT_EQ(clocks[24], 22050);
  EXPECT_EQ(times_of(sent, kOff), std::vector<int64_t>{3675});
  EXPECT_EQ(times_of(sent, kOn), (std::vector<int64_t>{0, 22050}));
}

TEST_F(MidiPlayerPlugin, PlaysTheNotesOfFilesOfEveryShapeItAccepts) {
  auto file_of = [](uint16_t announced, const std::vector<std::vector<uint8_t>>& tracks) {
    std::vector<uint8_t> f = fixture::smf_header(1, announced, 96);
    for (const std::vector<uint8_t>& t : tracks) f.insert(f.end(), t.begin(), t.end());
    return f;
  };
  const std::vector<uint8_t> on_off = fixture::smf_track_chunk({{0, kNoteOn}, {4, kNoteOff}});
  const std::vector<uint8_t> second = fixture::smf_track_chunk({{8, {0x91, 64, 90}}});
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<Sent> notes;
  };
  const std::vector<Sent> both = {{0, kOn}, {918, kOff}};
  const Case cases[] = {
      {"two tracks of five announced", file_of(5, {on_off, second}), {{0, kOn}, {918, kOff}, {1837, 0x5A4091}}},
      {"running status after a system-exclusive event",
       smf_file_bytes(96, {{{0, kNoteOn}, {0, {0xF0, 0x03, 0x7E, 0x01, 0xF7}}, {4, {60, 0}}}}),
       {{0, kOn}, {918, 0x3C90}}},
      {"no tracks", file_of(0, {}), {}},
      {"events after an end of track",
       smf_file_bytes(96, {{{0, kNoteOn}, {0, {0xFF, 0x2F, 0x00}}, {4, kNoteOff}}}), both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Sent> sent = play(c.file, false, 4000);
    std::vector<Sent> notes;
    for (const Sent& s : sent)
      if ((s.bytes & 0xF0) < 0xF0) notes.push_back(s);
    EXPECT_EQ(notes, c.notes);
    EXPECT_EQ(times_of(sent, 0xFA), std::vector<int64_t>{0}) << "it plays";
    EXPECT_EQ(errors.find("MIDI"), std::string::npos) << errors;
  }
}

TEST_F(MidiPlayerPlugin, LoopsASongThatEndsAtTickZeroOnceAClock) {
  const std::vector<Sent> sent = play(smf_file_bytes(96, {{{0, kNoteOn}}}), true, 4000);
  const std::vector<int64_t> clocks = {0, 918, 1837, 2756, 3675};
  EXPECT_EQ(times_of(sent, kOn), clocks);
  EXPECT_EQ(times_of(sent, 0xF8), clocks);
  EXPECT_TRUE(times_of(sent, 0xFC).empty());
}

TEST_F(MidiPlayerPlugin, TheClockStartsAgainWithTheSongAtEachLoopOnceAtItsSample) {
  // Division 960 at 120 bpm: 22 31/32 samples a tick, a clock every 40 ticks. A song of 1922
  // ticks ends between two clocks; one of 1920 ends on one, which is also the clock of tick 0.
  constexpr double kSamplesPerTick = 44100.0 / (960 * 2.0);
  constexpr uint32_t kInterval = 40;
  constexpr int64_t kLength = 140000;
  for (uint32_t song : {1922u, 1920u}) {
    SCOPED_TRACE(testing::Message() << "a song of " << song << " ticks");
    const std::vector<Sent> sent = play(smf_file_bytes(960, {{{0, kNoteOn}, {song, kNoteOff}}}), true, kLength);
    std::vector<int64_t> starts, clocks;
    for (uint32_t pass = 0;; ++pass) {
      auto sample_of = [&](uint32_t tick) {
        return static_cast<int64_t>(std::floor((pass * song + tick) * kSamplesPerTick));
      };
      if (sample_of(0) >= kLength) break;
      starts.push_back(sample_of(0));
      for (uint32_t tick = 0; tick < song && sample_of(tick) < kLength; tick += kInterval)
        clocks.push_back(sample_of(tick));
    }
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_EQ(times_of(sent, kOn), starts);
    EXPECT_EQ(times_of(sent, 0xF8), clocks);
  }
}

TEST_F(MidiPlayerPlugin, ALoopShorterThanASampleStartsAgainOnTime) {
  // 32767 ticks a quarter note at 120 bpm: a song of one tick lasts 0.67 samples. The host calls
  // are short enough for the plug-in's 400 MIDI records a call.
  const std::vector<Sent> sent =
      play(smf_file_bytes(32767, {{{0, kNoteOn}, {1, kNoteOff}}}), true, 2000, "1,33,96");
  const double length = 44100.0 / (32767 * 120.0 / 60.0);
  std::vector<int64_t> expected;
  double fraction = 0.0;
  for (int64_t at = 0; at < 2000;) {
    expected.push_back(at);
    const double samples = length + fraction;
    at += static_cast<int64_t>(samples);
    fraction = samples - std::floor(samples);
  }
  EXPECT_EQ(times_of(sent, kOn), expected);
  const std::vector<int64_t> clocks = times_of(sent, 0xF8);
  EXPECT_EQ(std::adjacent_find(clocks.begin(), clocks.end(), std::greater_equal<>()), clocks.end())
      << "never two clocks at one sample";
}

}  // namespace

}  // namespace midi_player_test
