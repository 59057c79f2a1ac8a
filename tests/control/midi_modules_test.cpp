// The modules that move MIDI without playing notes: the live "MIDI In" and "MIDI Out", the
// filter of channel, note and velocity ranges, and the "MIDI Monitor" and "Monitor" consoles;
// and the modules that make MIDI: "Trigger to MIDI" and the panel keyboard's source.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "modules/control/text_console.h"
#include "modules/control/ug_cv_midi.h"
#include "modules/control/ug_midi_filter.h"
#include "modules/control/ug_midi_in.h"
#include "modules/control/ug_midi_keyboard.h"
#include "modules/control/ug_midi_monitor.h"
#include "modules/control/ug_midi_out.h"
#include "modules/control/ug_monitor.h"
#include "tests/control/midi_rig.h"
#include "tests/support/plug_rows.h"

namespace midi_modules_test {

namespace {

using Heard = std::vector<std::pair<uint32_t, uint32_t>>;

// Each line is copied into a std::string, because a string_view does not own its characters and
// may not outlive the callback.
std::vector<std::string> lines_of(text_line_ring& ring) {
  std::vector<std::string> lines;
  ring.TakeAll([&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

// Channels count from 0, so channel 0 is MIDI channel 1. note_on(0, 60, 100) is 0x643C90: status
// lowest, then note, then velocity.
constexpr uint32_t note_on(uint32_t channel, uint32_t note, uint32_t velocity) {
  return 0x90 | channel | note << 8 | velocity << 16;
}
// The default release velocity of 64 is also the one "Trigger to MIDI" is expected to send below.
constexpr uint32_t note_off(uint32_t channel, uint32_t note, uint32_t velocity = 64) {
  return 0x80 | channel | note << 8 | velocity << 16;
}

// --- MIDI Filter ---

class FilterRig : public MidiRig<ug_midi_filter> {
 public:
  // The wiring names the MIDI input, the MIDI output, the signal inputs, the recorded outputs and
  // the settings, in that order. The filter has no signals, so both lists are empty.
  explicit FilterRig(const std::vector<Setting>& settings)
      : MidiRig(MidiRigWiring{ug_midi_filter::PN_MIDI_IN, ug_midi_filter::PN_MIDI_OUT, {}, {}, settings}) {
    open();
  }
};

TEST(MidiFilter, ListsItsPlugsInOrder) {
  ug_midi_filter filter;
  expect_plug_rows(filter, {
                               {"MIDI In", DR_IN, DT_MIDI, "", "", 0, "MIDI Input Plug"},
                               {"MIDI Out", DR_OUT, DT_MIDI, "", "", 0, "MIDI Output Plug"},
                               {"Channel Lo", DR_IN, DT_ENUM, "1", "range 1,16", 1, "MIDI Channel Low"},
                               {"Channel Hi", DR_IN, DT_ENUM, "16", "range 1,16", 1, "MIDI Channel Hi"},
                               {"Note Lo", DR_IN, DT_ENUM, "0", "range 0,127", 1, "Note Low"},
                               {"Note Hi", DR_IN, DT_ENUM, "127", "range 0,127", 1, "Note Hi"},
                               {"Velocity Lo", DR_IN, DT_ENUM, "0", "range 0,127", 1, "Velocity Low"},
                               {"Velocity Hi", DR_IN, DT_ENUM, "127", "range 0,127", 1, "Velocity Hi"},
                           });
}

TEST(MidiFilter, PassesWhatLiesInsideItsRanges) {
  // Settings count channels from 1 and messages from 0, so "Channel Lo" and "Channel Hi" of 2 let
  // through note_on(1, ...) alone. The clock 0xF8 carries no channel and passes, while a
  // controller on another channel is held back.
  const struct {
    std::vector<Setting> settings;
    uint32_t message;
    bool passes;
  } cases[] = {
      {{{"Channel Lo", "2"}, {"Channel Hi", "2"}}, note_on(1, 60, 100), true},
      {{{"Channel Lo", "2"}, {"Channel Hi", "2"}}, note_on(0, 60, 100), false},
      {{{"Channel Lo", "2"}, {"Channel Hi", "2"}}, note_on(2, 60, 100), false},
      {{{"Channel Lo", "2"}, {"Channel Hi", "2"}}, 0xF8, true},
      {{{"Channel Lo", "2"}, {"Channel Hi", "2"}}, 0xB0 | 7 << 8 | 100 << 16, false},
      // A note-on of velocity 0 is judged by its velocity; a real note-off by its note alone.
      {{{"Velocity Lo", "1"}}, note_on(0, 60, 0), false},
      {{{"Velocity Lo", "1"}}, note_off(0, 60, 0), true},
      {{{"Velocity Hi", "99"}}, note_on(0, 60, 100), false},
      {{{"Velocity Hi", "99"}}, note_on(0, 60, 99), true},
      {{{"Note Lo", "60"}}, note_on(0, 59, 100), false},
      {{{"Note Lo", "60"}}, note_off(0, 59), false},
      {{{"Note Lo", "60"}}, note_on(0, 60, 100), true},
      {{{"Note Hi", "72"}}, note_on(0, 73, 100), false},
      // Other channel messages pass whatever their data.
      {{{"Note Lo", "60"}}, 0xB0 | 1 << 8 | 10 << 16, true},
      {{{"Note Lo", "60"}}, 0xC0 | 5 << 8, true},
      {{{"Note Lo", "60"}}, 0xE0 | 0 << 8 | 64 << 16, true},
  };
  for (const auto& c : cases) {
    // The trace reads settings[0], so every case needs at least one setting.
    SCOPED_TRACE(testing::Message() << std::hex << c.message << " " << c.settings[0].plug);
    FilterRig rig(c.settings);
    rig.midi(5, c.message);
    rig.render(200);
    // A message that passes must keep both its sample, 5, and its bytes. A blocked one must leave
    // nothing behind.
    EXPECT_EQ(rig.collector->heard, c.passes ? (Heard{{5, c.message}}) : Heard{});
  }
}

TEST(MidiFilter, ARecordOfALaterSpanWaitsAndPassesInItsOwn) {
  FilterRig rig({});
  rig.midi(10, note_on(0, 60, 100));
  rig.midi(150, note_off(0, 60));
  // This block covers samples 0 to 99, so the record at 10 passes and the one at 150 has to wait.
  rig.host_block(100);
  EXPECT_EQ(rig.collector->heard, (Heard{{10, note_on(0, 60, 100)}}));
  // Nothing new arrives from the source: the waiting record must still pass.
  rig.host_block(100);
  // Sample 150 lies in the second block. The third shows that the waiting record is sent once and
  // not repeated.
  rig.host_block(100);
  EXPECT_EQ(rig.collector->heard, (Heard{{10, note_on(0, 60, 100)}, {150, note_off(0, 60)}}));
}

// --- MIDI In and MIDI Out ---

TEST(MidiIn, DropsActiveSensingMovesLateRecordsToTheSpanAndKeepsLaterOnes) {
  MidiRig<ug_midi_in> rig(MidiRigWiring{-1, ug_midi_in::PN_MIDI_DATA});
  rig.open();
  // The clock now stands at 1000 and the next block covers 1000 to 1099. The record stamped 400 is
  // late and moves to 1000, the one at 1010 keeps its time, and the one at 1150 is held for the
  // following block.
  rig.render(1000);
  ASSERT_TRUE(rig.module->receive({400, 0, note_on(0, 60, 100)}));
  ASSERT_TRUE(rig.module->receive({1005, 0, 0xFE}));
  ASSERT_TRUE(rig.module->receive({1010, 0, note_off(0, 60)}));
  ASSERT_TRUE(rig.module->receive({1150, 0, 0xF8}));
  rig.host_block(100);
  EXPECT_EQ(rig.collector->heard, (Heard{{1000, note_on(0, 60, 100)}, {1010, note_off(0, 60)}}));
  rig.host_block(100);
  EXPECT_EQ(rig.collector->heard.back(), (std::pair<uint32_t, uint32_t>{1150, 0xF8}));
}

TEST(MidiIn, AFullDeviceRingRefusesTheNewestRecordAndKeepsTheOldest) {
  MidiRig<ug_midi_in> rig(MidiRigWiring{-1, ug_midi_in::PN_MIDI_DATA});
  rig.open();
  // No block is rendered while the ring fills, so nothing is taken out and exactly kDeviceRecords
  // records fit. The mask keeps the note within seven bits.
  for (uint32_t i = 0; i < ug_midi_in::kDeviceRecords; ++i)
    ASSERT_TRUE(rig.module->receive({i, 0, note_on(0, i & 0x7F, 1)}));
  // Velocity 2 marks the refused record, as those accepted have velocity 1.
  EXPECT_FALSE(rig.module->receive({0, 0, note_on(0, 1, 2)}));
  rig.render(96);
  ASSERT_FALSE(rig.collector->heard.empty());
  // Only the front is checked: note 0 from the first pass of the loop, which shows that the full
  // ring did not overwrite its oldest record.
  EXPECT_EQ(rig.collector->heard.front().second, note_on(0, 0, 1));
}

TEST(MidiIn, DeviceRecordsFromAnotherThreadArriveInOrder) {
  MidiRig<ug_midi_in> rig(MidiRigWiring{-1, ug_midi_in::PN_MIDI_DATA});
  rig.open();
  constexpr uint32_t kRecords = 5000;
  // Atomic because the device thread writes it while the main thread polls it. The heard list
  // needs no such care, as only the main thread renders and reads it.
  std::atomic<uint32_t> sent{0};
  std::thread device([&] {
    // The index moves on only when receive() accepts the record, so a full ring means another try
    // and not a gap. The low 14 bits of the index go into the two data bytes, which keeps all 5000
    // records distinct: 300 becomes controller 44 with value 2. Each is stamped 0, so the time
    // stamps cannot supply the order.
    for (uint32_t i = 0; i < kRecords;)
      if (rig.module->receive({0, 0, 0xB0 | (i & 0x7F) << 8 | (i >> 7 & 0x7F) << 16})) sent = ++i;
  });
  while (sent < kRecords || rig.collector->heard.size() < kRecords) rig.host_block(64);
  // The join comes before the ASSERT loop, because a failed ASSERT returns at once and destroying
  // a std::thread that is still joinable ends the program.
  device.join();
  for (uint32_t i = 0; i < kRecords; ++i)
    ASSERT_EQ(rig.collector->heard[i].second, 0xB0 | (i & 0x7F) << 8 | (i >> 7 & 0x7F) << 16) << i;
}

TEST(MidiOut, TakesEveryRecordSoItsSourceNeverFills) {
  MidiRig<ug_midi_out> rig(MidiRigWiring{ug_midi_out::PN_MIDI_IN});
  rig.open();
  for (int32_t block = 0; block < 10; ++block) {
    // Four records share each sample, at offsets 0 to 74, so all 300 lie inside the block of 96.
    // Over ten blocks that makes 3000 records, and any that "MIDI Out" left behind would pile up
    // in the source.
    for (int32_t i = 0; i < 300; ++i) rig.midi(i / 4, note_on(0, 60, 100));
    rig.host_block(96);
  }
  EXPECT_EQ(rig.source->midi.GetDroppedCount(), 0);
}

// --- MIDI Monitor ---

class MidiMonitorRig : public MidiRig<ug_midi_monitor> {
 public:
  explicit MidiMonitorRig(const char* channel)
      : MidiRig(MidiRigWiring{ug_midi_monitor::PN_MIDI_IN, -1, {}, {}, {{"Channel", channel}}}) {
    // Attached before open(), so that the opening line "Sound ON" is caught too.
    module->attach_console(&console);
    open();
  }
  text_line_ring console;
};

TEST(MidiMonitor, PrintsSoundOnThenOneLinePerMessage) {
  // The line counts channels and programs from 1, so 0xC0 with program 0 prints as channel 1,
  // program 1. A note-on of velocity 0 reads as a note-off. The bender shows its high data byte
  // less 64, hence -64 for 0 and 0 for 64. A system message with no name of its own is printed in
  // hexadecimal: 0xF2 | 3 << 8 is 3f2.
  const struct {
    uint32_t message;
    const char* line;
  } cases[] = {
      {note_on(9, 36, 127), "C10 Note On  ( 36,127)"},
      {note_on(0, 60, 0), "C 1 Note Off ( 60,  0)"},
      {note_off(15, 7, 3), "C16 Note Off (  7,  3)"},
      {0xA0 | 5 << 8, "C 1 Pattern (5)"},
      {0xB0 | 7 << 8 | 100 << 16, "C 1 Cntlr: 7 - Volume (100)"},
      {0xB0 | 16 << 8 | 1 << 16, "C 1 Cntlr: 16 - General Purpose (1)"},
      {0xB0 | 20 << 8 | 1 << 16, "C 1 Cntlr: 20 (1)"},
      {0xC0, "C 1 Prg change (  1)"},
      {0xD1 | 90 << 8, "C 2 Channel Pressure ( 90)"},
      {0xE0 | 0 << 8 | 0 << 16, "C 1 Bender (-64)"},
      {0xE0 | 0 << 8 | 64 << 16, "C 1 Bender (  0)"},
      {0xF8, "CLOCK"},
      {0xFA, "CLOCK - Start"},
      {0xFB, "CLOCK - Continue"},
      {0xFC, "CLOCK - Stop"},
      {0xF2 | 3 << 8, "SYSTEM (3f2)"},
  };
  for (const auto& c : cases) {
    // The value -1 is the "All" entry of the channel list, so messages on channels 1 to 16 can
    // share one table.
    MidiMonitorRig rig("-1");
    rig.midi(3, c.message);
    rig.render(100);
    EXPECT_EQ(lines_of(rig.console), (std::vector<std::string>{"Sound ON", c.line})) << std::hex << c.message;
  }
}

TEST(MidiMonitor, ShowsOnlyItsChannelButEverySystemMessage) {
  MidiMonitorRig rig("1");  // MIDI channel 2
  // This note, on MIDI channel 1, is the one that must not be printed. The clock has no channel
  // and is shown in spite of the choice.
  rig.midi(0, note_on(0, 60, 100));
  rig.midi(1, note_on(1, 61, 100));
  rig.midi(2, 0xF8);
  rig.render(100);
  EXPECT_EQ(lines_of(rig.console), (std::vector<std::string>{"Sound ON", "C 2 Note On  ( 61,100)", "CLOCK"}));
}

// --- Monitor ---

class MonitorRig : public MidiRig<ug_monitor> {
 public:
  explicit MonitorRig(const std::vector<Setting>& settings, std::vector<float> signal = {})
      : MidiRig(
            MidiRigWiring{
                ug_monitor::PN_MIDI_IN, -1, {ug_monitor::PN_SIGNAL_IN}, {ug_monitor::PN_SIGNAL_OUT}, settings},
            {std::move(signal)}) {
    // The console has to be in place before open(), since the tests expect "Open" as the first
    // line.
    module->attach_console(&console);
    open();
  }
  text_line_ring console;
};

TEST(Monitor, ListsItsPlugsInOrder) {
  ug_monitor monitor;
  expect_plug_rows(
      monitor,
      {
          {"MIDI In", DR_IN, DT_MIDI, "", "", 0, "MIDI Input Plug"},
          {"Channel", DR_IN, DT_ENUM, "0", "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 3, "MIDI Channel"},
          {"Signal in", DR_IN, DT_FSAMPLE, "0", "", 0x200, "Signal to Monitor, passed direct through to Output"},
          {"Signal Out", DR_OUT, DT_FSAMPLE, "", "", 0, ""},
          {"Print Time", DR_PARAMETER, DT_DOUBLE, "0", "", 0,
           "Time in seconds between debug window printouts. (0 for none"},
          {"Print Input Stat Changes", DR_PARAMETER, DT_BOOL, "0", "", 0,
           "Print changes in input status to debug window"},
          {"Print 'tick' processing", DR_PARAMETER, DT_BOOL, "0", "", 0,
           "Prints debug info for every processed sample (passthru routine)"},
          {"Disp Mode", DR_IN, DT_ENUM, "0", "Func List, Func Changes, In Voltage, Denormal Count", 0, ""},
          {"Use Trace Window", DR_PARAMETER, DT_BOOL, "0", "", 0, "Prints debug info to C++ trace window"},
      });
}

TEST(Monitor, PassesTheSignalThroughAndCountsDenormals) {
  // The smallest normal float is about 1.18e-38. So 1e-40 and -1e-41 count as denormals, while 0
  // and 2e-38 do not, which makes 2.
  std::vector<float> signal = {0.5f, 1e-40f, -1e-41f, 0.0f, -0.25f, 2e-38f};
  // At 44.1 kHz an interval of 0.01 seconds is 441 samples, so the 1000 rendered samples hold two
  // print times, 441 and 882.
  MonitorRig rig({{"Disp Mode", "3"}, {"Print Time", "0.01"}}, signal);
  rig.render(1000);
  for (size_t t = 0; t < signal.size(); ++t) EXPECT_EQ(rig.samples(0).at(t), signal[t]) << t;
  // After its end the signal holds its last value. That value is a normal float, so the held
  // samples add nothing to the count.
  EXPECT_EQ(rig.samples(0).at(999), signal.back());
  EXPECT_EQ(rig.module->denormal_count(), 2);
  // Printed at the first interval only, since the count no longer changes.
  EXPECT_EQ(lines_of(rig.console), (std::vector<std::string>{"Open", "2 Denormals"}));
}

TEST(Monitor, PrintsTheVoltageAtEachIntervalWhenItChanged) {
  // A sample of 0.1 is one volt. The step at 30000 lies between the first two print times, so each
  // print sees a settled voltage.
  std::vector<float> signal(44100, 0.1f);
  for (size_t t = 30000; t < signal.size(); ++t) signal[t] = -0.05f;
  MonitorRig rig({{"Disp Mode", "2"}, {"Print Time", "0.5"}}, signal);
  rig.render(44100 * 2);
  // Prints at 22050 (1.0 V), 44100 (-0.5 V), and nothing at 66150 and 88200.
  EXPECT_EQ(lines_of(rig.console), (std::vector<std::string>{"Open", "1.000 Volts", "-0.500 Volts"}));
}

TEST(Monitor, PrintTimeZeroPrintsNothingPeriodic) {
  // Mode 3 is the denormal count, which prints at intervals in the test above. With a print time
  // of 0, a whole second adds nothing after "Open".
  MonitorRig rig(std::vector<Setting>{{"Disp Mode", "3"}, {"Print Time", "0"}});
  rig.render(44100);
  EXPECT_EQ(lines_of(rig.console), (std::vector<std::string>{"Open"}));
}

TEST(Monitor, PrintsMidiOfItsChannelInItsOwnWords) {
  // Unlike "MIDI Monitor", this one shows a system message only when the channel is -1, and then
  // with the low four bits of its status cleared: 0xF8 prints as f0. Programs count from 0, and a
  // controller's value is in hexadecimal, so 100 prints as 0x64.
  const struct {
    const char* channel;
    uint32_t message;
    const char* line;  // null: nothing printed
  } cases[] = {
      {"-1", note_on(0, 60, 0), "Note Off ( 60,  0)"},
      {"-1", 0xF8, "Byte = f0 00 00"},
      {"0", 0xF8, nullptr},
      {"0", note_on(1, 60, 100), nullptr},
      {"0", 0xA0 | 5 << 8, "Patern (5)"},
      {"0", 0xB0 | 7 << 8 | 100 << 16, "Control (7 - Volume 0x64 )"},
      {"0", 0xC0, "Prg change (  0)"},
      {"0", 0xE0 | 3 << 8 | 64 << 16, "Bender (  3)"},
  };
  for (const auto& c : cases) {
    MonitorRig rig(std::vector<Setting>{{"Channel", c.channel}});
    rig.midi(3, c.message);
    rig.render(100);
    // "Open" is expected in every case, so a null line means that the message itself added
    // nothing.
    std::vector<std::string> expected{"Open"};
    if (c.line) expected.emplace_back(c.line);
    EXPECT_EQ(lines_of(rig.console), expected) << std::hex << c.message;
  }
}

TEST(Monitor, PrintsTheInputStateChangeWithItsTime) {
  std::vector<float> signal(50000, 0.25f);
  MidiRig<ug_monitor> rig(
      MidiRigWiring{-1, -1, {ug_monitor::PN_SIGNAL_IN}, {}, {{"Print Input Stat Changes", "1"}}}, {signal});
  text_line_ring console;
  rig.module->attach_console(&console);
  rig.open();
  // 44541 is 44100 + 441: one second and 441 samples, or 1.010 seconds. The bracket in the printed
  // line holds the samples past the whole second.
  rig.render(44541);
  // The input starts streaming 441 samples after the first second, as its source tells it.
  rig.module->queue_state_change(44541, rig.module->get_plug(ug_monitor::PN_SIGNAL_IN)->connections.at(0), ST_RUN);
  rig.render(100);
  const std::vector<std::string> lines = lines_of(console);
  // Checked before indexing, because size() - 2 would wrap round to a huge number with fewer than
  // two lines.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "  1.010 sec (00441 samps) ");
  // The level is printed in volts, ten to the unit, so the input's 0.25 reads 2.50 V.
  EXPECT_EQ(lines.back(), "Inp Status ST_RUN.   2.50 V");
}

TEST(Monitor, StateNamesCoverEveryState) {
  EXPECT_STREQ(state_name(ST_STOP), "ST_STOP");
  EXPECT_STREQ(state_name(ST_ONE_OFF), "ST_ONE_OFF");
  EXPECT_STREQ(state_name(ST_RUN), "ST_RUN");
  // A value that is none of the three states still gives a text, not a null pointer.
  EXPECT_STREQ(state_name(7), "GetStatString ERROR");
}

// --- Trigger to MIDI ---

TEST(TriggerToMidi, NotesAndVelocitiesFromVoltages) {
  // Pitch is one volt an octave, with 5 V (0.5) at note 69. So 0.6 is 69 + 12 = 81, and 0.49 is
  // 67.8, rounded to 68. Results outside 0 to 127 are limited to the nearer end.
  const std::pair<float, int32_t> pitches[] = {{0.5f, 69}, {0.6f, 81}, {0.49f, 68}, {-3.0f, 0}, {3.0f, 127}};
  for (auto [pitch, note] : pitches) EXPECT_EQ(ug_cv_midi::note_of_pitch(pitch), note) << pitch;
  // The voltage is scaled by 127 and cut to a whole number: 0.5 gives 63.5, then 63. The lowest
  // result is 1 and not 0, since a note-on of velocity 0 means note-off.
  const std::pair<float, int32_t> velocities[] = {{0.0f, 1}, {0.01f, 1}, {0.5f, 63}, {1.0f, 127}, {2.0f, 127}};
  for (auto [v, velocity] : velocities) EXPECT_EQ(ug_cv_midi::velocity_of(v), velocity) << v;
}

TEST(TriggerToMidi, EachGateCrossingSendsItsNoteAtItsSample) {
  // The gate rises at 10 and 60, falls at 40 and 90, inside one span; "Pitch" moves between the
  // note-on and its note-off, which still names the note played.
  std::vector<float> gate(200, 0.0f), pitch(200, 0.5f), velocity(200, 1.0f);
  for (int t = 10; t < 40; ++t) gate[t] = 0.8f;
  // The second pulse is only 0.1, or 1 V, and must still open the gate.
  for (int t = 60; t < 90; ++t) gate[t] = 0.1f;
  // The pitch rises to note 81 while the first note sounds (samples 10 to 40). A note-off worked
  // out from the present pitch would name 81 and leave 69 hanging.
  for (int t = 30; t < 200; ++t) pitch[t] = 0.6f;
  // Inputs 0, 1 and 2 take the gate, pitch and velocity signals in the order given below. With
  // "Channel" at -1 the notes go out on channel 0.
  MidiRig<ug_cv_midi> rig(MidiRigWiring{-1, ug_cv_midi::PN_MIDI_DATA, {0, 1, 2}, {}, {{"Channel", "-1"}}},
                          {gate, pitch, velocity});
  rig.open();
  rig.render(200);
  EXPECT_EQ(
      rig.collector->heard,
      (Heard{{10, note_on(0, 69, 127)}, {40, note_off(0, 69)}, {60, note_on(0, 81, 127)}, {90, note_off(0, 81)}}));
}

TEST(TriggerToMidi, AStaticGateIsReadOnce) {
  MidiRig<ug_cv_midi> rig(
      MidiRigWiring{-1, ug_cv_midi::PN_MIDI_DATA, {}, {}, {{"Gate", "5"}, {"Channel", "3"}}});  // MIDI channel 4
  rig.open();
  rig.render(500);
  // Unwired, "Pitch" and "Velocity" read 0 V here (the patch's defaults come from the document).
  EXPECT_EQ(rig.collector->heard, (Heard{{0, note_on(3, 9, 1)}}));
}

// --- KeyBoard ---

TEST(Keyboard, KeysFromThePanelGoOutInOrderAtTheNextSpan) {
  MidiRig<ug_midi_keyboard> rig(
      MidiRigWiring{-1, ug_midi_keyboard::PN_MIDI_OUT, {}, {}, {{"Channel", "5"}}});  // MIDI channel 6
  rig.open();
  // The keys are struck between blocks, with the clock at 100, so all three messages carry the
  // first sample of the next span.
  rig.render(100);
  rig.module->OnUiNotify(ug_midi_keyboard::CODE_KEY_DOWN, 60);
  rig.module->OnUiNotify(ug_midi_keyboard::CODE_KEY_DOWN, 64);
  // The value 60 + 128 must still come out as note 60, so the bit above the seven of a note number
  // does not count.
  rig.module->OnUiNotify(ug_midi_keyboard::CODE_KEY_UP, 60 + 128);
  rig.render(100);
  EXPECT_EQ(rig.collector->heard,
            (Heard{{100, note_on(5, 60, 90)}, {100, note_on(5, 64, 90)}, {100, note_off(5, 60, 64)}}));
  rig.render(100);
  // The size stays at 3, so keys already sent are not sent again in a later span.
  EXPECT_EQ(rig.collector->heard.size(), 3u);
}

}  // namespace

}  // namespace midi_modules_test
