// The note sources' MIDI parser: which voice hears which note, the sustain pedal, all notes off,
// bank select, the bend range through registered parameter 0, pitch bend and pressure for the
// voices of their channel, program changes and a change of "Channel".
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "modules/control/ug_midi_device.h"
#include "modules/control/ug_notesource.h"
#include "tests/control/note_rig.h"

namespace notesource_test {

namespace {

// A note source that writes down every hook the parser and the voice list call on it.
class NoteLog : public ug_notesource {
 public:
  // What a and b hold depends on the hook: channel and note for "on", "off" and "cut", channel and
  // bank for "bank", the scaled value and 0 for "bend". The comparison covers all four fields, so
  // an expected list pins time and order too.
  struct Call {
    std::string what;
    uint32_t time;
    int32_t a;
    int32_t b;
    bool operator==(const Call&) const = default;
    friend void PrintTo(const Call& c, std::ostream* os) {
      *os << c.what << "@" << c.time << "(" << c.a << ", " << c.b << ")";
    }
  };

  // A voice's copy has to be a NoteLog as well: NoteRig::voice finds the instance by dynamic_cast
  // to this type and would get null for a plain ug_notesource.
  ug_base* new_instance() override { return new NoteLog; }
  void note_on(int16_t midi_channel, int16_t note_number, int16_t velocity) override {
    // This is the one hook that also runs the base handler; the others just log. A test that
    // depends on what another base hook does would need that call added.
    ug_notesource::note_on(midi_channel, note_number, velocity);
    log("on", midi_channel, note_number);
  }
  void note_off(int16_t midi_channel, int16_t note_number, int16_t velocity) override {
    log("off", midi_channel, note_number);
  }
  void note_cut(int16_t midi_channel, int16_t note_number, int16_t velocity) override {
    log("cut", midi_channel, note_number);
  }
  void on_bank_select(int32_t midi_channel, int32_t bank) override { log("bank", midi_channel, bank); }
  // Undoes the scaling to -1..1 so that tests compare whole bend steps: 1/8192 is logged as 1 and
  // -1.0 as -8192.
  void on_pitch_bend(float value) override { log("bend", static_cast<int32_t>(value * 8192.0f), 0); }
  // Brings the 0..1 pressure back to its data byte, 100/127 to 100. The cast truncates, so a
  // product just below a whole number would log one less.
  void on_channel_pressure(float value) override { log("pressure", static_cast<int32_t>(value * 127.0f), 0); }
  void on_program_change(uint32_t midi_channel, int32_t program) override {
    log("program", static_cast<int32_t>(midi_channel), program);
  }
  void on_channel_changed() override { log("channel", channel, 0); }

  std::vector<Call> calls;

 private:
  // The time is this instance's clock when the hook runs, so the expected times check the sample
  // at which the parser acts, not just the message it was given.
  void log(const char* what, int32_t a, int32_t b) { calls.push_back({what, GetClock(), a, b}); }
};

using Calls = std::vector<NoteLog::Call>;

// Passes no outputs to NoteRig, so the recorder stays unwired and the tests judge the source by
// its logged calls alone.
class LogRig : public NoteRig<NoteLog> {
 public:
  explicit LogRig(int32_t polyphony = 1, const std::vector<Setting>& settings = {})
      : NoteRig(polyphony, {}, settings) {}
  // The calls of voice v's instance whose name is what.
  Calls of(const std::string& what, int32_t v = 0) {
    // Filtering by name keeps unrelated hooks, such as the "channel" call for the first value, out
    // of the comparison, while the picked calls keep their order. Voice v must exist, as its
    // instance is dereferenced.
    Calls picked;
    for (const NoteLog::Call& c : voice(v).calls)
      if (c.what == what) picked.push_back(c);
    return picked;
  }
};

// -1 is the "All" entry of the list. The entries after it count on from there, so the value 0 is
// shown as channel 1 and matches channel nibble 0 of a status byte.
const std::vector<Setting> kAllChannels = {{"Channel", "-1"}};

TEST(NoteSource, ListsMidiInAndChannelWhereMidiDevicesListChannelFirst) {
  std::vector<InterfaceObject> notes, device;
  ug_notesource().list_interface(notes);
  struct plain_device : ug_midi_device {
    ug_base* new_instance() override { return new plain_device; }
  };
  plain_device().list_interface(device);
  ASSERT_EQ(notes.size(), 2u);
  ASSERT_EQ(device.size(), 2u);
  EXPECT_EQ(notes[0].GetName(), "MIDI In");
  EXPECT_EQ(device[1].GetName(), "MIDI In");
  // The two rows swap places between the types, which is why code that reaches a plug by index
  // uses 0 for a note source's "MIDI In" and 1 for a plain device's.
  for (const InterfaceObject* channel : {&notes[1], &device[0]}) {
    EXPECT_EQ(channel->GetName(), "Channel");
    EXPECT_EQ(channel->GetDatatype(), DT_ENUM);
    EXPECT_EQ(channel->GetDefault(), "0");
    EXPECT_EQ(channel->GetListText(), "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
    EXPECT_EQ(channel->GetFlags(), 3);
    EXPECT_EQ(channel->GetComment(), "MIDI Channel");
  }
}

// A MIDI device hands each message of its channel, and every system message, to its hook at the
// message's own sample, however the engine cuts the span.
TEST(MidiDevice, HandsEachMessageOfItsChannelToTheHookAtItsSample) {
  struct logging_device : ug_midi_device {
    ug_base* new_instance() override { return new logging_device; }
    void on_midi_message(uint32_t time, uint32_t message) override {
      heard.push_back({time, GetClock(), message});
    }
    // Keeps the time passed in beside the device's own clock; equal values show that the hook ran
    // with the engine standing at the message's sample.
    struct heard_message {
      uint32_t time, clock, message;
      bool operator==(const heard_message&) const = default;
    };
    std::vector<heard_message> heard;
  };
  TestMaster master;
  auto keys = make_module<TestSource>(master, 20);
  auto device = make_module<logging_device>(master, 10);
  wire(keys->get_plug(4), device->get_plug(1));
  *static_cast<int16_t*>(device->get_plug(0)->variable) = 2;
  keys->open();
  device->open();
  // With the device on channel 2, the 0x93 at sample 6 must be dropped. 0xF8 is a system message,
  // whose low nibble is no channel, so it passes. The last one packs to 0x7B2.
  for (auto [time, message] : {std::pair{5u, 0x90u | 2}, {6u, 0x90u | 3}, {100u, 0xF8u}, {150u, 0xB2u | 7u << 8}})
    keys->midi.Push({time, 0, message});
  // The spans end at 97 and 297, so the messages at 100 and 150 are already queued while the first
  // span runs and must wait for the second.
  master.Process(97);
  master.Process(200);
  using heard = logging_device::heard_message;
  EXPECT_EQ(device->heard, (std::vector<heard>{{5, 5, 0x92}, {100, 100, 0xF8}, {150, 150, 0x7B2}}));
}

TEST(NoteSource, HearsOnlyItsChannelUnlessSetToAllWhereEachVoiceTakesTheChannelOfItsNote) {
  // Two voices leave one free for the note on channel 4, so an empty log for voice 1 shows that
  // the channel was filtered, not that voices ran out.
  LogRig one(2);
  one.note_on(0, 60, 100, 0);
  one.note_on(5, 62, 100, 4);
  one.render(96);
  EXPECT_EQ(one.of("on", 0), (Calls{{"on", 0, 0, 60}}));
  EXPECT_TRUE(one.of("on", 1).empty());

  LogRig all(2, kAllChannels);
  all.note_on(0, 60, 100, 0);
  all.note_on(5, 62, 100, 4);
  all.render(96);
  EXPECT_EQ(all.of("on", 0), (Calls{{"on", 0, 0, 60}}));
  EXPECT_EQ(all.of("on", 1), (Calls{{"on", 5, 4, 62}}));
  // The setting is -1 here, so the 4 can come only from the note that took this voice.
  EXPECT_EQ(all.voice(1).get_note_channel(), 4);
}

TEST(NoteSource, ANoteOnWithVelocityZeroReleasesLikeANoteOff) {
  LogRig rig;
  rig.note_on(0, 60, 100);
  // Velocity 0 at sample 30 must log "off" with the same arguments as the real note off at 50, so
  // a parser that took it for a new note would fail here.
  rig.note_on(30, 60, 0);
  rig.note_on(40, 61, 100);
  rig.note_off(50, 61);
  rig.render(96);
  EXPECT_EQ(rig.of("off"), (Calls{{"off", 30, 0, 60}, {"off", 50, 0, 61}}));
}

TEST(NoteSource, TheSustainPedalHoldsReleasedNotesUntilItComesUp) {
  // Controllers 64 and 69 are the sustain and hold 2 pedals in MIDI; both have to hold notes in
  // the same way.
  for (int32_t pedal : {64, 69}) {
    LogRig rig;
    rig.controller(0, pedal, 0);  // up without down: nothing to release
    rig.note_on(1, 60, 100);
    rig.controller(10, pedal, 127);
    rig.note_off(20, 60);
    // 63 is the highest value that counts as pedal up. The note off came at 20 with the pedal
    // down, so its single "off" is logged at 50, when the pedal releases it.
    rig.controller(50, pedal, 63);
    rig.render(96);
    EXPECT_EQ(rig.of("off"), (Calls{{"off", 50, 0, 60}})) << "pedal " << pedal;
    EXPECT_FALSE(rig.voice(0).is_held());
  }
}

TEST(NoteSource, AllNotesOffReleasesTheVoicesOfEveryChannel) {
  // 120 is all sound off and 123 all notes off in MIDI. Either is sent on channel 0, yet the voice
  // playing on channel 3 must release too.
  for (int32_t controller : {120, 123}) {
    LogRig rig(2, kAllChannels);
    rig.note_on(0, 60, 100, 0);
    rig.note_on(1, 64, 100, 3);
    rig.controller(20, controller, 0, 0);
    rig.render(96);
    EXPECT_EQ(rig.of("off", 0).size(), 1u) << controller;
    EXPECT_EQ(rig.of("off", 1).size(), 1u) << controller;
  }
}

TEST(NoteSource, BankZeroOnMidiChannelTenSelectsBank128) {
  LogRig rig(1, kAllChannels);
  rig.controller(0, 0, 0, 9);
  rig.controller(1, 0, 5, 9);
  rig.controller(2, 0, 0, 0);
  // Controller 32 carries the low bank byte and must log nothing, so three bank calls are expected
  // from four messages. Bank 0 turns into 128 on channel index 9 but stays 0 on channel index 0.
  rig.controller(3, 32, 7, 0);
  rig.render(10);
  EXPECT_EQ(rig.of("bank"), (Calls{{"bank", 0, 9, 128}, {"bank", 1, 9, 5}, {"bank", 2, 0, 0}}));
}

TEST(NoteSource, DataEntrySetsTheBendRangeOnlyWhileRegisteredParameterZeroIsSelected) {
  struct Step {
    int32_t controller;
    int32_t value;
    float range_after;
  };
  // Each row builds on the state left by the rows before it, so their order matters. The range is
  // the coarse value plus the fine one over 128: 12 + 64/128 = 12.5, and a later coarse 4 keeps
  // the fine part and gives 4.5.
  const Step steps[] = {
      {6, 12, 12.0f},                                    // parameter 0 from the start
      {38, 64, 12.5f},                                   // the low 7 bits
      {99, 0, 12.5f},   {6, 3, 12.5f},                   // a non-registered parameter: ignored
      {101, 0, 12.5f},  {6, 4, 12.5f},                   // half selected
      {100, 0, 12.5f},  {6, 4, 4.5f},                    // both halves: parameter 0 again
      {101, 127, 4.5f}, {100, 127, 4.5f}, {6, 1, 4.5f},  // 0x3FFF
  };
  LogRig rig(1, {{"Channel", "2"}});
  for (const Step& s : steps) {
    rig.controller(0, s.controller, s.value, 2);
    // One sample per message lets the range be read after each step; sending them all in one block
    // would show just the final value.
    rig.render(1);
    EXPECT_FLOAT_EQ(rig.voice(0).bend_of(2).range, s.range_after)
        << "controller " << s.controller << " = " << s.value;
  }
  // The steps all went to channel 2, so channel 0 must keep its initial range of 2.
  EXPECT_EQ(rig.voice(0).bend_of(0).range, 2.0f);
}

TEST(NoteSource, PitchBendAndPressureGoToTheVoicesOfTheirChannel) {
  struct Bend {
    int32_t data1, data2, value;
  };
  LogRig rig(2, kAllChannels);
  rig.note_on(0, 60, 100, 0);
  rig.note_on(0, 62, 100, 1);
  int32_t delta = 1;
  // The bend is data2 * 128 + data1 - 8192: {0, 64} gives 0, {127, 127} gives 16383 - 8192 = 8191
  // and {1, 64} gives 1. Status 0xE1 addresses channel 1, where voice 1 plays.
  for (const Bend b : {Bend{0, 64, 0}, Bend{0, 0, -8192}, Bend{127, 127, 8191}, Bend{1, 64, 1}})
    rig.midi(delta++, 0xE1u | uint32_t(b.data1) << 8 | uint32_t(b.data2) << 16);
  rig.midi(10, 0xD0u | 100u << 8);
  rig.render(96);
  EXPECT_EQ(rig.of("bend", 1),
            (Calls{{"bend", 1, 0, 0}, {"bend", 2, -8192, 0}, {"bend", 3, 8191, 0}, {"bend", 4, 1, 0}}));
  EXPECT_TRUE(rig.of("bend", 0).empty());
  EXPECT_EQ(rig.voice(0).bend_of(1).bend, 1.0f / 8192.0f);
  EXPECT_EQ(rig.voice(1).bend_of(1).bend, 1.0f / 8192.0f) << "the voices share one table";
  EXPECT_EQ(rig.of("pressure", 0), (Calls{{"pressure", 10, 100, 0}}));
  EXPECT_TRUE(rig.of("pressure", 1).empty());
}

TEST(NoteSource, ProgramChangeReachesEveryInstanceWithItsChannel) {
  LogRig rig(3, {{"Channel", "5"}});
  // No note is played before this, so the program change must reach idle voices as well.
  rig.midi(7, 0xC5u | 42u << 8);
  rig.render(96);
  for (int32_t v = 0; v < 3; ++v) EXPECT_EQ(rig.of("program", v).size(), 1u) << "voice " << v;
  EXPECT_EQ(rig.of("program", 0).front().a, 5);
  EXPECT_EQ(rig.of("program", 0).front().b, 42);
}

TEST(NoteSource, ASuspendRequestResetsItsReleasedVoiceWhichTheNextNoteResumes) {
  LogRig rig(1);
  rig.note_on(0, 60, 100);
  rig.note_off(10, 60);
  rig.render(96);
  Voice& voice = rig.root.voice_at(0);
  // The request is stamped with the current time, sample 96, and carries the voice it concerns.
  // That voice's note was already released at sample 10.
  rig.voice(0).add_event(rig.master.GetEventPool().Acquire(rig.now(), UET_SUSPEND, 0, 0, &voice), true);
  rig.render(96);
  EXPECT_TRUE(voice.reset);
  EXPECT_FALSE(rig.voice(0).HasFlag(UGF_SUSPENDED)) << "a note source is never suspended";

  // Lands at sample 192 + 5 = 197 on the single voice, so taking the note has to clear the reset
  // mark set above.
  rig.note_on(5, 62, 100);
  rig.render(96);
  EXPECT_FALSE(voice.reset);
  EXPECT_EQ(rig.of("on").size(), 2u);
}

TEST(NoteSource, ANewChannelReleasesTheSoundingNotesAndTheSameOneDoesNothing) {
  LogRig rig(2, {{"Channel", "0"}});
  rig.note_on(0, 60, 100);
  rig.render(96);
  ASSERT_EQ(rig.of("channel").size(), 1u) << "the first value counts as a change";
  // Drops the note on and the first channel call, so the counts below cover just the effects of
  // the new setting.
  rig.voice(0).calls.clear();

  // Set with the clock at 96. The first render still covers 96 to 192 on the old channel, so a
  // second one is needed before the change shows, at 192.
  rig.source->get_plug(ug_notesource::PN_CHANNEL)->SetValueText("3");
  rig.render(96);
  rig.render(96);
  EXPECT_EQ(rig.of("off").size(), 1u);
  // The panel's value arrives after the span in progress.
  EXPECT_EQ(rig.of("channel"), (Calls{{"channel", 192, 3, 0}}));

  rig.source->get_plug(ug_notesource::PN_CHANNEL)->SetValueText("3");
  rig.render(96);
  rig.render(96);
  // The log was not cleared again, so a size of 1 is still the earlier change to 3 and the
  // repeated value added nothing.
  EXPECT_EQ(rig.of("channel").size(), 1u);
}

}  // namespace

}  // namespace notesource_test
