// The MIDI file player: when the file's events, timing clocks, Start and Stop come out, at which
// tempo, how it loops, and that a damaged file is refused with a message and plays nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/module_database.h"
#include "modules/control/ug_midi_player.h"
#include "platform/classlib/file.h"
#include "registry/startup.h"
#include "tests/engine/test_modules.h"
#include "tests/support/plug_rows.h"
#include "tests/support/smf_writer.h"

namespace midi_player_test {

namespace {

using fixture::smf_event_bytes;
using fixture::smf_file_bytes;
using fixture::smf_tempo;

// A master that serves files from memory and counts restart requests.
class FileMaster : public TestMaster {
 public:
  FileMaster() : TestMaster(256) {}
  std::unique_ptr<CFile> OpenModuleFile(const std::string& name, const std::string& file_type) override {
    auto found = files.find(name);
    // A null pointer stands for a file that cannot be found, whether the name is unknown or the
    // type is not "mid".
    if (found == files.end() || file_type != "mid") return nullptr;
    return std::make_unique<CMemFile>(std::span<const uint8_t>(found->second));
  }
  // Keeps the sample clock of each request, so tests can check when it came as well as how often.
  // Nothing is restarted, and the player goes on running after asking.
  void RequestRestart() override { restarts.push_back(sample_clock); }

  std::map<std::string, std::vector<uint8_t>> files;
  std::vector<uint32_t> restarts;
};

// The defaulted comparison lets EXPECT_EQ compare whole vectors of messages, times included.
struct Sent {
  uint32_t time;
  uint32_t message;
  bool operator==(const Sent&) const = default;
};

// A player with its file, its tempo input held at a voltage, and a recorder on "MIDI Out".
class PlayerRig {
 public:
  PlayerRig(const std::vector<uint8_t>& file, float tempo_volts = 12.0f, bool loop = false,
            bool ignore_tempo = false, const std::string& name = "song") {
    // The sample rate is set before any module is made, as every expected sample time in these
    // tests assumes 44.1 kHz.
    engine_sample_rate() = 44100.0f;
    // The bytes are always stored as "song". Passing another name therefore makes the player ask
    // for a file that is not there.
    master.files["song"] = file;
    player = make_module<ug_midi_player>(master, 10);
    tempo = make_module<TestSource>(master, 20);
    listener = make_module<TestRecorder>(master, 0);
    *static_cast<std::string*>(player->get_plug(ug_midi_player::PN_FILE_NAME)->variable) = name;
    *static_cast<bool*>(player->get_plug(ug_midi_player::PN_LOOP)->variable) = loop;
    *static_cast<bool*>(player->get_plug(ug_midi_player::PN_IGNORE_TEMPO)->variable) = ignore_tempo;
    // Signals run at ten volts to the unit, so the default 12 V becomes 1.2.
    tempo->get_output_block(0)->Fill(tempo_volts / 10.0f);
    wire(tempo->get_plug(0), player->get_plug(ug_midi_player::PN_TEMPO));
    wire(player->get_plug(ug_midi_player::PN_MIDI_OUT), listener->get_plug(4));
    listener->go_quiet();
    // Plug values, wires and the listener are all ready before the player opens, so it starts with
    // its final settings and its first message has somewhere to go.
    listener->open();
    player->open();
  }
  ~PlayerRig() {
    player->close();
    listener->close();
  }
  // Renders n samples in host calls of the given sizes, in turn; returns everything sent so far.
  std::vector<Sent> render(int32_t n, const std::vector<int32_t>& calls = {kEngineBlockSize}) {
    // The sizes are used in turn and the last call is cut to what is left: 30 samples with {7, 13,
    // 96, 5} become calls of 7, 13 and 10.
    for (size_t i = 0; n > 0; ++i) {
      const int32_t count = std::min(n, calls[i % calls.size()]);
      master.Process(count);
      n -= count;
    }
    // Empties the recorder after each render. The list of sent messages is never cleared, so a
    // second render adds to the first.
    while (!listener->midi.AtEnd()) {
      const midi_fifo_record r = listener->midi.Pop();
      sent.push_back({r.time, r.message});
    }
    return sent;
  }
  std::vector<uint32_t> times_of(uint32_t message) const {
    std::vector<uint32_t> times;
    for (const Sent& s : sent)
      if (s.message == message) times.push_back(s.time);
    return times;
  }

  // Declared first and so destroyed last: the modules below are made on this master and must go
  // before it.
  FileMaster master;
  std::unique_ptr<ug_midi_player> player;
  std::unique_ptr<TestSource> tempo;
  std::unique_ptr<TestRecorder> listener;
  std::vector<Sent> sent;
};

// As a packed message this is 0x643C90, and kNoteOff is 0x3C80. The tests look them up in that
// form.
const std::vector<uint8_t> kNoteOn = {0x90, 0x3C, 0x64};
const std::vector<uint8_t> kNoteOff = {0x80, 0x3C, 0x00};

TEST(MidiPlayer, TheRegistryMakesItWithItsPlugRows) {
  // The classes must be registered before the database can find "MIDI Player" by name.
  register_serialisable_classes();
  module_database* db = module_database::acquire("/tmp/ravelcord.so");
  std::unique_ptr<ug_base> made = db->find_by_name("MIDI Player")->CreateDspObject();
  module_database::release();
  ASSERT_NE(dynamic_cast<ug_midi_player*>(made.get()), nullptr);
  expect_plug_rows(*made, {
                              {"File Name", DR_IN, DT_TEXT, "popcorn", "mid", 16, "A MIDI filename(*.mid)"},
                              {"Tempo", DR_IN, DT_FSAMPLE, "12", "16,5,16,5", 512, "10V = 100 bpm"},
                              {"MIDI Out", DR_OUT, DT_MIDI, "", "", 0, ""},
                              {"Ignore MIDI tempo Changes", DR_PARAMETER, DT_BOOL, "0", "", 0,
                               "Tempo is usually set by the MIDI file, this setting overrides it."},
                              {"Loop Mode", DR_PARAMETER, DT_BOOL, "0", "", 0,
                               "Entire sequence loops from end, back to beginning"},
                          });
}

TEST(MidiPlayer, PlaysAtTheSamplesOfItsTicksWithClocksCarryingTheFractionWhateverTheHostCalls) {
  // Division 96 at 120 bpm and 44.1 kHz: 229 11/16 samples a tick, a clock every 4 ticks; the
  // same from the file's tempo and from the default 12 V of "Tempo" in a file without one.
  const std::vector<smf_event_bytes> notes = {{0, kNoteOn}, {1, kNoteOff}, {15, kNoteOn}, {80, kNoteOff}};
  std::vector<smf_event_bytes> with_tempo = notes;
  // 500000 microseconds a quarter note is 120 bpm. The notes carry deltas of 0, 1, 15 and 80
  // ticks, which put them at ticks 0, 1, 16 and 96.
  with_tempo.insert(with_tempo.begin(), {0, smf_tempo(500000)});
  // Within sample 0 the order is fixed: the clock, then the events of tick 0, then Start.
  const std::vector<Sent> first = {{0, 0xF8}, {0, 0x643C90}, {0, 0xFA}, {229, 0x3C80}};
  for (const std::vector<smf_event_bytes>& track : {with_tempo, notes}) {
    std::vector<Sent> reference;
    for (const std::vector<int32_t>& calls :
         std::vector<std::vector<int32_t>>{{96}, {1}, {7, 13, 96, 5}, {1000}}) {
      SCOPED_TRACE(testing::Message() << track.size() << " events, " << calls.size() << " call sizes");
      PlayerRig rig(smf_file_bytes(96, {track}));
      const std::vector<Sent> sent = rig.render(23000, calls);
      // 22050 samples a quarter note over 96 ticks. The result has an exact binary form, so it can
      // be compared without a tolerance.
      EXPECT_EQ(rig.player->samples_per_tick(), 229.6875);
      ASSERT_GE(sent.size(), 4u);
      EXPECT_EQ(std::vector<Sent>(sent.begin(), sent.begin() + 4), first);
      const std::vector<uint32_t> clocks = rig.times_of(0xF8);
      ASSERT_GE(clocks.size(), 25u);
      // Clocks are 918.75 samples apart. Their times 0, 918.75, 1837.5, 2756.25 and 3675 are each
      // cut to a whole sample, and the fraction is carried on. Dropping it each time would put the
      // fifth clock at 3672.
      EXPECT_EQ(std::vector<uint32_t>(clocks.begin(), clocks.begin() + 5),
                (std::vector<uint32_t>{0, 918, 1837, 2756, 3675}));
      EXPECT_EQ(clocks[24], 22050u) << "tick 96";
      EXPECT_EQ(rig.times_of(0x643C90), (std::vector<uint32_t>{0, 3675})) << "tick 16";
      EXPECT_EQ(rig.times_of(0x3C80), (std::vector<uint32_t>{229, 22050})) << "tick 96";
      // The first set of call sizes supplies the reference. Every later set must then give the
      // same messages at the same samples, even with calls of one sample.
      if (reference.empty()) reference = sent;
      EXPECT_EQ(sent, reference);
    }
  }
}

TEST(MidiPlayer, TakesTheFilesTempoUnlessToldToIgnoreIt) {
  struct Case {
    // 0 means that the file gets no tempo event, not an event with a tempo of 0.
    uint32_t tempo_us;
    bool ignore;
    float volts;
    double bpm;
  };
  const Case cases[] = {
      {500000, false, 12.0f, 120.0},
      {461538, false, 12.0f, 130.0},  // 130.0001: the quotient is taken whole
      {461538, true, 9.0f, 90.0},
      {0, false, 12.0f, 120.0},  // no tempo event: the input, 10 bpm a volt, as typed
      {0, false, 13.7f, 137.0},
      {0, false, 0.5f, 10.0},  // limited
      {0, false, 40.0f, 300.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpm);
    std::vector<smf_event_bytes> track = {{0, kNoteOn}};
    if (c.tempo_us) track.insert(track.begin(), {0, smf_tempo(c.tempo_us)});
    PlayerRig rig(smf_file_bytes(96, {track}), c.volts, false, c.ignore);
    // 96 samples are enough, as the tempo event sits at tick 0 and must take effect at once.
    rig.render(96);
    // Ticks a second are 96 * bpm / 60. At 90 bpm that is 144, or 306.25 samples a tick.
    EXPECT_EQ(rig.player->samples_per_tick(), 44100.0 / (96 * c.bpm / 60.0));
  }
}

TEST(MidiPlayer, MergesTracksInTrackOrderWithRunningStatusAndShortMessages) {
  // The event {0x41, 0x50} has no status byte and takes over 0x91 from the one before it. 0xC1 and
  // 0xD2 carry a single data byte, so their packed form has nothing in the third byte. The
  // system-exclusive event is not sent, and the note-off at tick 10 falls at sample 2296, after
  // the rendered span.
  const std::vector<uint8_t> file = smf_file_bytes(
      96, {{{0, {0x91, 0x40, 0x50}}, {0, {0x41, 0x50}}, {0, {0xC1, 0x05}}},
           {{0, {0xF0, 0x02, 0x01, 0xF7}}, {0, {0x92, 0x30, 0x10}}, {0, {0xD2, 0x33}}, {10, kNoteOff}}});
  PlayerRig rig(file);
  EXPECT_EQ(rig.render(96),
            (std::vector<Sent>{
                {0, 0xF8}, {0, 0x504091}, {0, 0x504191}, {0, 0x05C1}, {0, 0x103092}, {0, 0x33D2}, {0, 0xFA}}));
}

TEST(MidiPlayer, AtTheEndItStopsAndAsksForARestartHalfASecondLater) {
  PlayerRig rig(smf_file_bytes(96, {{{0, kNoteOn}, {8, kNoteOff}}}));
  // Long enough to reach the restart request, due at 1837 + 22050 = 23887.
  rig.render(30000);
  // The track ends at tick 8 (1837.5 samples): Stop there and at every later clock.
  const std::vector<uint32_t> stops = rig.times_of(0xFC);
  ASSERT_GE(stops.size(), 2u);
  EXPECT_EQ(stops[0], 1837u);
  EXPECT_EQ(stops[1], 2756u);
  ASSERT_FALSE(rig.master.restarts.empty());
  // Compared as block numbers, so the request may be made at any sample of the block that holds
  // 23887.
  EXPECT_EQ(rig.master.restarts[0] / kEngineBlockSize, (1837u + 22050u) / kEngineBlockSize);
}

TEST(MidiPlayer, LoopModeStartsAgainAtTickZeroInTheSampleTheSongEndsWithTheClocksKeepingTheirPace) {
  // 8 ticks, 1837.5 samples: the fraction goes on into the next pass, and the clock of the
  // song's last tick is not sent again as the clock of its tick 0.
  PlayerRig rig(smf_file_bytes(96, {{{0, kNoteOn}, {8, kNoteOff}}}), 12.0f, true);
  rig.render(4000);
  // The passes begin at 0, 1837.5 and 3675. Had the half sample been lost at the first join, the
  // third pass would start at 3674.
  EXPECT_EQ(rig.times_of(0x643C90), (std::vector<uint32_t>{0, 1837, 3675}));
  EXPECT_EQ(rig.times_of(0x3C80), (std::vector<uint32_t>{1837, 3675}));
  // Sample 1837 is both the end of one pass and the start of the next, yet it appears once here.
  EXPECT_EQ(rig.times_of(0xF8), (std::vector<uint32_t>{0, 918, 1837, 2756, 3675}));
  EXPECT_TRUE(rig.times_of(0xFC).empty());
  EXPECT_TRUE(rig.master.restarts.empty());
}

TEST(MidiPlayer, ASongThatEndsAtTickZeroLoopsOnceAClock) {
  PlayerRig rig(smf_file_bytes(96, {{{0, kNoteOn}}}), 12.0f, true);
  rig.render(4000);
  const std::vector<uint32_t> clocks = {0, 918, 1837, 2756, 3675};
  // Such a song has no length, so starting it again at its own end would never move time on. Each
  // new pass waits for the next clock, 918.75 samples later.
  EXPECT_EQ(rig.times_of(0x643C90), clocks);
  EXPECT_EQ(rig.times_of(0xF8), clocks);
  EXPECT_TRUE(rig.times_of(0xFC).empty());
}

TEST(MidiPlayer, ALoopShorterThanASampleStartsAgainOnTime) {
  // 32767 ticks a quarter note at 300 bpm: a song of one tick lasts about a quarter of a sample,
  // so it starts three or four times in each sample, each pass at the sample its time falls in.
  PlayerRig rig(smf_file_bytes(32767, {{{0, smf_tempo(200000)}, {0, kNoteOn}, {1, kNoteOff}}}), 12.0f, true);
  rig.render(20);
  // Read after rendering, when the tempo event at tick 0 has been taken in.
  const double length = rig.player->samples_per_tick();
  ASSERT_NEAR(length, 44100.0 / (32767 * 5.0), 1e-12);
  std::vector<uint32_t> expected;
  double fraction = 0.0;
  // Follows the same rule as the clocks: move on by the whole part and carry the fraction. With a
  // length of about 0.269, the first four passes start in sample 0 and the fifth in sample 1. Over
  // 20 samples that makes 75 starts.
  for (uint32_t at = 0; at < 20;) {
    expected.push_back(at);
    const double samples = length + fraction;
    at += static_cast<uint32_t>(samples);
    fraction = samples - std::floor(samples);
  }
  EXPECT_EQ(rig.times_of(0x643C90), expected);
  EXPECT_EQ(expected.size(), 75u);
}

TEST(MidiPlayer, ADivisionBelow24StillMovesTheClockOn) {
  PlayerRig rig(smf_file_bytes(12, {{{0, kNoteOn}, {24, kNoteOff}}}));
  rig.render(20000);
  // 12 ticks over 24 clocks is 0 in whole numbers, and an interval of 0 would never move on, so
  // the least is 1 tick.
  EXPECT_EQ(rig.player->clock_interval(), 1);
  // Ticks 0 to 10 lie within the 20000 samples, as tick 10 is at 18375. The song lasts until tick
  // 24, so no Stop comes into it.
  EXPECT_EQ(rig.times_of(0xF8).size(), 11u) << "a clock every tick of 1837.5 samples";
}

TEST(MidiPlayer, SkipsAnUnknownChunkWithAWarning) {
  std::vector<uint8_t> file = fixture::smf_header(0, 1, 96);
  // A four-letter name, a length of 2 with its high byte first, and two data bytes. The reader has
  // to pass over exactly these ten bytes to find the track behind them.
  file.insert(file.end(), {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 1, 2});
  const std::vector<uint8_t> track = fixture::smf_track_chunk({{0, kNoteOn}});
  file.insert(file.end(), track.begin(), track.end());
  PlayerRig rig(file);
  EXPECT_EQ(rig.times_of(0x643C90), std::vector<uint32_t>{});
  rig.render(96);
  EXPECT_EQ(rig.times_of(0x643C90), std::vector<uint32_t>{0});
  // The unknown chunk costs one message and does not stop the song, whose note is heard at sample
  // 0.
  ASSERT_EQ(rig.master.messages.size(), 1u);
  EXPECT_NE(rig.master.messages[0].find("We've hit (and skipped over) an UNKNOWN CHUNK\n"), std::string::npos);
}

TEST(MidiPlayer, PlaysWhatAFileHoldsAndPassesOverWhatCannotBeSent) {
  const std::vector<uint8_t> on = kNoteOn;
  const std::vector<uint8_t> off = kNoteOff;
  // The header's track count is given apart from the chunks, so a file can announce more or fewer
  // tracks than it holds.
  auto file_of = [](uint16_t announced, const std::vector<std::vector<uint8_t>>& chunks) {
    std::vector<uint8_t> f = fixture::smf_header(1, announced, 96);
    for (const std::vector<uint8_t>& c : chunks) f.insert(f.end(), c.begin(), c.end());
    return f;
  };
  const std::vector<uint8_t> on_off = fixture::smf_track_chunk({{0, on}, {4, off}});
  std::vector<uint8_t> cut_short = smf_file_bytes(96, {{{0, on}, {4, off}}});
  cut_short.resize(cut_short.size() - 2);  // the end-of-track event's last bytes
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<Sent> played;  // channel messages, at tick 4 sample 918
  };
  const std::vector<Sent> both = {{0, 0x643C90}, {918, 0x3C80}};
  const std::vector<Sent> first = {{0, 0x643C90}};
  const std::vector<Sent> on_and_zero = {{0, 0x643C90}, {918, 0x3C90}};  // a note-on of velocity 0
  // An event that cannot be used is passed over and the track goes on, so the note-off still
  // comes. Where the length of the data itself is lost, as in a message cut short or a delta past
  // 32 bits, the track ends and only earlier events are heard. The bad tempo events leave 120 bpm
  // in force, which shows in the note-off still falling at 918.
  const Case cases[] = {
      {"more tracks announced than held", file_of(3, {on_off}), both},
      {"no tracks", file_of(0, {}), {}},
      {"no tracks, though one is there", file_of(0, {on_off}), {}},
      {"running status after a system-exclusive event",
       smf_file_bytes(96, {{{0, on}, {0, {0xF0, 0x02, 0x01, 0xF7}}, {4, {0x3C, 0x00}}}}), on_and_zero},
      {"running status after a meta event",
       smf_file_bytes(96, {{{0, on}, {2, {0xFF, 0x01, 0x01, 'a'}}, {2, {0x3C, 0x00}}}}), on_and_zero},
      {"events after an end of track", smf_file_bytes(96, {{{0, on}, {0, {0xFF, 0x2F, 0x00}}, {4, off}}}), both},
      {"a track cut short by the end of the file", cut_short, both},
      {"a tempo of 0", smf_file_bytes(96, {{{0, smf_tempo(0)}, {0, on}, {4, off}}}), both},
      {"a short tempo event", smf_file_bytes(96, {{{0, {0xFF, 0x51, 0x01, 0x01}}, {0, on}, {4, off}}}), both},
      {"running status with none", smf_file_bytes(96, {{{0, {0x3C, 0x40}}, {0, on}, {4, off}}}), both},
      {"a data byte with its top bit", smf_file_bytes(96, {{{0, on}, {0, {0x90, 0x3C, 0xC0}}, {4, off}}}), both},
      {"a system message in a track", smf_file_bytes(96, {{{0, on}, {0, {0xF4, 0x01, 0x02}}, {4, off}}}), both},
      {"a message cut short", file_of(1, {fixture::smf_track_chunk({{0, on}, {4, {0x80, 0x3C}}}, false)}), first},
      {"a meta event past its track", smf_file_bytes(96, {{{0, on}, {4, {0xFF, 0x01, 0x7F, 'a'}}}}), first},
      {"a delta past 32 bits",
       file_of(1, {fixture::smf_track_chunk({{0, {0x90, 0x3C, 0x64, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 0x3C, 0}}},
                                            false)}),
       first},
      {"a delta cut short",
       file_of(1, {fixture::smf_track_chunk({{0, on}, {0, {0x80, 0x3C, 0x00, 0x81}}}, false)}),
       {{0, 0x643C90}, {0, 0x3C80}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRig rig(c.file);
    rig.render(3000);
    std::vector<Sent> played;
    // Status bytes from 0xF0 up are the clocks, Start and Stop, which every case sends. They are
    // left out so that the table lists notes alone.
    for (const Sent& s : rig.sent)
      if ((s.message & 0xF0) < 0xF0) played.push_back(s);
    EXPECT_EQ(played, c.played);
    // Even a file without tracks starts at sample 0 and then stops, and none of these cases gives
    // a message.
    EXPECT_EQ(rig.times_of(0xFA), std::vector<uint32_t>{0});
    EXPECT_FALSE(rig.times_of(0xFC).empty());
    EXPECT_TRUE(rig.master.messages.empty()) << rig.master.messages[0];
  }
}

TEST(MidiPlayer, RefusesAFileWhoseHeaderCannotBeReadWithAMessageAndPlaysNothing) {
  const std::vector<uint8_t> good = smf_file_bytes(96, {{{0, kNoteOn}}});
  // Overwrites bytes in a copy of the good file without changing its length. Offset 4 is the
  // header's length field and offset 12 its division.
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> f = good;
    for (size_t i = 0; i < bytes.size(); ++i) f[at + i] = bytes[i];
    return f;
  };
  // One track above the limit of 50. The header announces the same 51 that follow, so the count is
  // the only thing wrong.
  std::vector<uint8_t> fifty_one = fixture::smf_header(1, 51, 96);
  for (int i = 0; i < 51; ++i) {
    const std::vector<uint8_t> t = fixture::smf_track_chunk({});
    fifty_one.insert(fifty_one.end(), t.begin(), t.end());
  }
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    const char* message;
    // A restart is asked for when the data is not a MIDI file at all. A file with a recognised but
    // unusable header gives only its message.
    bool restart;
  };
  const Case cases[] = {
      {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, "This is NOT a Standard MIDI File", true},
      {"no file", {}, "This is NOT a Standard MIDI File", true},
      {"division 0", with(12, {0, 0}), "division of 0", false},
      {"SMPTE division", with(12, {0xE7, 0x28}), "SMPTE", false},
      {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 10), "header is cut short", false},
      {"header past the end", with(4, {0, 0, 1, 0}), "header has a wrong length", false},
      {"fifty-one tracks", fifty_one, "more than 50 tracks", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRig rig(c.file);
    rig.render(3000);
    // Not even a clock or Start goes out, unlike the readable files without tracks above.
    EXPECT_TRUE(rig.sent.empty());
    ASSERT_EQ(rig.master.messages.size(), 1u);
    EXPECT_NE(rig.master.messages[0].find(c.message), std::string::npos) << rig.master.messages[0];
    EXPECT_EQ(rig.master.restarts.size(), c.restart ? 1u : 0u);
  }
}

TEST(MidiPlayer, AMissingFileIsReportedByName) {
  // An empty file and a missing one differ: the first is opened and found not to be MIDI, the
  // second never opens and is reported with its name.
  PlayerRig rig(smf_file_bytes(96, {{{0, kNoteOn}}}), 12.0f, false, false, "lost");
  rig.render(96);
  EXPECT_TRUE(rig.sent.empty());
  ASSERT_EQ(rig.master.messages.size(), 1u);
  EXPECT_NE(rig.master.messages[0].find("Cannot Find/Load this file.  Check that it is in the plug-in's file "
                                        "folder (looked "),
            std::string::npos)
      << rig.master.messages[0];
  // The message is checked in two pieces because the folder printed between them depends on the
  // machine.
  EXPECT_NE(rig.master.messages[0].find("): lost"), std::string::npos) << rig.master.messages[0];
}

}  // namespace

}  // namespace midi_player_test
