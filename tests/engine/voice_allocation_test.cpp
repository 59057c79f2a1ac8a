// Voices of a polyphonic container: the region the set-up marks, the voices made with the graph,
// which voice a note takes or steals, the note events each voice's note source receives, and the
// drum trigger's voices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/voice_rig.h"

namespace voice_allocation_test {

namespace {

using voice_test::TestNoteSource;
using voice_test::TestVoiceModule;
using voice_test::VoiceRig;
using Heard = TestNoteSource::Heard;

// Unsorted, as the document side makes them.
template <class M>
M* add_to(ug_container& c, TestMaster& master) {
  // The cast is unchecked. It holds because the module handed to add_module was made as an M on
  // the same line.
  return static_cast<M*>(c.add_module(make_module<M>(master, -1)));
}

// The rig has already linked and sorted its container when the constructor returns, so the test
// only reads the result. It first checks voice zero's flags, then the shared summer, then walks
// every voice and compares its wiring.
TEST(VoiceSetUp, MarksTheRegionAndMakesEveryVoiceWiredLikeVoiceZero) {
  VoiceRig rig(3);
  EXPECT_TRUE(rig.source->HasFlag(UGF_POLYPHONIC));
  EXPECT_TRUE(rig.voice->HasFlag(UGF_POLYPHONIC));
  EXPECT_FALSE(rig.collector->HasFlag(UGF_POLYPHONIC));
  EXPECT_FALSE(rig.lfo->HasFlag(UGF_POLYPHONIC));
  EXPECT_TRUE(rig.voice->get_plug(TestVoiceModule::PN_GATE)->flags & PF_FROM_NOTE_SOURCE);

  // One voice summer in front of the collector, shared by every voice.
  const auto& into_collector = rig.collector->get_plug(0)->connections;
  ASSERT_EQ(into_collector.size(), 1u);
  // Goes back along the collector's single connection to find what feeds it. The cast gives null
  // for anything but an adder, so the assertion after it must stop the test before the summer is
  // used.
  auto* summer = dynamic_cast<ug_adder*>(into_collector.front()->from->module);
  ASSERT_NE(summer, nullptr);
  EXPECT_TRUE(summer->HasFlag(UGF_NO_POLYPHONY));
  // Three voices give three connections here, one from the PN_OUT of each voice's module.
  EXPECT_EQ(summer->get_plug(1)->connections.size(), 3u);

  ASSERT_EQ(rig.root.voice_count(), 3);
  for (int32_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    Voice& v = rig.root.voice_at(k);
    auto* source = rig.in_voice<TestNoteSource>(k);
    auto* module = rig.in_voice<TestVoiceModule>(k);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(module, nullptr);
    ASSERT_NE(v.monitor, nullptr);
    EXPECT_EQ(v.note_source, source);
    // The monitor is tied to the Voice object by address, so each monitor has to watch its own
    // voice and not voice zero.
    EXPECT_EQ(static_cast<ug_voice_monitor*>(v.monitor)->watched_voice(), &v);
    // The voice's gate drives its own module; the shared source feeds every copy.
    EXPECT_EQ(module->get_plug(TestVoiceModule::PN_GATE)->connections.front()->from, source->get_plug(0));
    EXPECT_EQ(module->get_plug(TestVoiceModule::PN_MOD)->connections.front()->from, rig.lfo->get_plug(1));
    std::vector<ug_base*> fed;
    for (connector* c : module->get_plug(TestVoiceModule::PN_OUT)->connections) fed.push_back(c->to->module);
    // The comparison is ordered: the summer must be connected before the voice's monitor.
    EXPECT_EQ(fed, (std::vector<ug_base*>{summer, v.monitor}));
    if (k > 0) {
      // Voice zero is skipped because its source is rig.source itself, which can't sort one below
      // its own position.
      EXPECT_EQ(source->sort_order, rig.source->sort_order - 1);
    }
  }
}

// With no note source to start a voice region, linking marks nothing polyphonic and makes no
// copies. Both modules, though wired to each other, stay in voice zero.
TEST(VoiceSetUp, AContainerWithoutNoteSourceKeepsVoiceZeroAlone) {
  TestMaster master;
  ug_container root;
  root.SetMaster(&master);
  auto* a = add_to<TestPassThrough>(root, master);
  auto* b = add_to<TestPassThrough>(root, master);
  b->connect(a->get_plug(1), b->get_plug(0));
  root.link_io();
  root.sort_modules();
  EXPECT_EQ(root.voice_count(), 1);
  EXPECT_EQ(root.voice_at(0).modules.size(), 2u);
  EXPECT_FALSE(a->HasFlag(UGF_POLYPHONIC) || b->HasFlag(UGF_POLYPHONIC));
}

// The second source is reported through the master's messages, and the first one keeps its place
// as voice zero's note source.
TEST(VoiceSetUp, ASecondNoteSourceInOneVoiceIsReported) {
  VoiceRig rig(1);
  rig.add<TestNoteSource>();
  // Must be an assertion, since the next check indexes the first message.
  ASSERT_EQ(rig.master.messages.size(), 1u);
  EXPECT_NE(rig.master.messages[0].find(" : You have several 'MidiToCv', 'Soundfont Player', or 'Drum Trigger' "
                                        "modules together. Put each in it's own container."),
            std::string::npos);
  EXPECT_EQ(rig.root.voice_at(0).note_source, rig.source);
}

// One note event of a case. For a note-off the voice field is never read, so the cases leave it at
// 0.
struct Step {
  bool on;
  int16_t note;
  int32_t voice;  // the voice a note-on takes
};
// The name becomes part of the GoogleTest test name, so it must be unique and free of spaces and
// punctuation. The steps run in order on one container, so each expected voice depends on all the
// steps before it.
struct AllocationCase {
  const char* name;
  int16_t polyphony;
  std::vector<Step> steps;
};

class VoiceAllocation : public ::testing::TestWithParam<AllocationCase> {};

// No block is processed between steps, so the voice must be chosen inside the NoteOn call from
// what the container has noted about earlier calls.
TEST_P(VoiceAllocation, NoteOnTakesTheExpectedVoice) {
  const AllocationCase& c = GetParam();
  VoiceRig rig(c.polyphony);
  rig.open();
  uint32_t time = 0;
  for (const Step& s : c.steps) {
    // Every step gets its own time, 10, 20, 30 and so on, so "oldest" and "released first" never
    // end in a tie.
    time += 10;
    SCOPED_TRACE(testing::Message() << (s.on ? "on " : "off ") << s.note << " at " << time);
    if (s.on) {
      // The last argument of -1 leaves the choice of voice to the container; a number there would
      // ask for that voice.
      EXPECT_EQ(rig.root.NoteOn(time, 0, s.note, 100, -1), s.voice);
    } else {
      rig.root.NoteOff(time, 0, s.note, 0);
    }
  }
}

// In TheEarliestReleaseWins, notes at 10, 20 and 30 fill voices 0, 1 and 2. Note 62 is released at
// 40 and note 60 at 50, so the note at 60 takes voice 1 and the one at 70 takes voice 0. In
// ACutVoiceCountsAsReleased, the second 62 cuts voice 1 at 30 and then takes that same voice,
// although voice 0 has been held longer.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceAllocation,
    ::testing::Values(
        AllocationCase{"ThirdHeldNoteStealsTheOldest", 2, {{true, 60, 0}, {true, 62, 1}, {true, 64, 0}}},
        AllocationCase{
            "NoteTakesTheVoiceReleasedFirst", 2, {{true, 60, 0}, {false, 60, 0}, {true, 62, 1}, {true, 64, 0}}},
        AllocationCase{
            "AReleasedVoiceBeatsAnOlderHeldOne", 2, {{true, 60, 0}, {true, 62, 1}, {false, 62, 0}, {true, 64, 1}}},
        AllocationCase{"EveryVoiceIsTakenBeforeAnyIsReused",
                       3,
                       {{true, 60, 0}, {false, 60, 0}, {true, 62, 1}, {false, 62, 0}, {true, 64, 2}}},
        AllocationCase{"TheEarliestReleaseWins",
                       3,
                       {{true, 60, 0},
                        {true, 62, 1},
                        {true, 64, 2},
                        {false, 62, 0},
                        {false, 60, 0},
                        {true, 65, 1},
                        {true, 66, 0}}},
        AllocationCase{"ADoubleStrikeGetsASpareVoice", 3, {{true, 60, 0}, {true, 60, 1}, {true, 60, 2}}},
        AllocationCase{"ACutVoiceCountsAsReleased", 2, {{true, 60, 0}, {true, 62, 1}, {true, 62, 1}}},
        AllocationCase{"MonophonicLimitReusesVoiceZero", 1, {{true, 60, 0}, {true, 62, 0}}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Striking a sounding note again on the same channel does two things: the old voice gets a cut
// event at the time of the new strike, and the new note goes to a spare voice.
TEST(VoiceNotes, ADoubleStrikeCutsTheVoiceThatPlaysTheNote) {
  VoiceRig rig(3);
  rig.open();
  rig.root.NoteOn(10, 2, 60, 90, -1);
  EXPECT_EQ(rig.root.NoteOn(20, 2, 60, 80, -1), 1);
  rig.master.Process(96);
  // The cut carries a velocity of 64, which is neither the 90 of the first strike nor the 80 of
  // the second.
  EXPECT_EQ(rig.in_voice<TestNoteSource>(0)->heard,
            (std::vector<Heard>{{UET_NOTE_ON, 10, 2, 60, 90}, {UET_VOICE_CUT, 20, 2, 60, 64}}));
  EXPECT_EQ(rig.in_voice<TestNoteSource>(1)->heard, (std::vector<Heard>{{UET_NOTE_ON, 20, 2, 60, 80}}));
  EXPECT_TRUE(rig.root.voice_at(0).cut);
  // The cut also counts as the release, so the time stored is that of the second strike.
  EXPECT_EQ(rig.root.voice_at(0).note_off_time, 20);
}

// A note number of -1 in NoteOff means all notes. Voices that have taken a note are told even if
// they were released before.
TEST(VoiceNotes, AllNotesOffReachesEveryVoiceHeldOrNot) {
  VoiceRig rig(4);
  rig.open();
  // Three notes in four voices leave voice 3 untouched for the last check.
  for (int16_t n : {60, 62, 64}) rig.root.NoteOn(10, 0, n, 100, -1);
  rig.root.NoteOff(20, 0, 62, 0);
  rig.root.NoteOff(30, 0, -1, 64);
  rig.master.Process(96);
  for (int32_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const auto& heard = rig.in_voice<TestNoteSource>(k)->heard;
    ASSERT_FALSE(heard.empty());
    // The event keeps -1 as its note, and the release velocity of 64 given to NoteOff arrives as
    // 0.
    EXPECT_EQ(heard.back(), (Heard{UET_NOTE_OFF, 30, 0, -1, 0}));
    // Holds for voice 1 too, whose earlier release at 20 is overwritten by the later time.
    EXPECT_EQ(rig.root.voice_at(k).note_off_time, 30);
  }
  // The voice no note has taken yet hears nothing.
  EXPECT_TRUE(rig.in_voice<TestNoteSource>(3)->heard.empty());
}

// A voice is matched on channel and note together. The same note on channels 0 and 1 is therefore
// no double strike: it takes two voices, and releasing it on channel 1 leaves voice 0 held.
TEST(VoiceNotes, ANoteOffReleasesOnlyTheVoiceHoldingThatNote) {
  VoiceRig rig(3);
  rig.open();
  rig.root.NoteOn(10, 0, 60, 100, -1);
  rig.root.NoteOn(10, 1, 60, 100, -1);
  rig.root.NoteOff(20, 1, 60, 50);
  rig.root.NoteOff(25, 1, 60, 50);  // already released: nothing
  rig.master.Process(96);
  EXPECT_EQ(rig.root.voice_at(0).note_off_time, Voice::kNoteHeld);
  EXPECT_EQ(rig.in_voice<TestNoteSource>(1)->heard.back(), (Heard{UET_NOTE_OFF, 20, 1, 60, 0}));
  // One note-on and one note-off; the second NoteOff at 25 added no event.
  EXPECT_EQ(rig.in_voice<TestNoteSource>(1)->heard.size(), 2u);
}

// HoldVoice marks the voice playing a note on a channel, and ReleaseHeldNote later sends a
// note-off to the marked voices of one channel. Voice 1 is on that channel but was not marked, so
// it goes on sounding.
TEST(VoiceNotes, HeldNotesAreReleasedWhenThePedalComesUp) {
  VoiceRig rig(3);
  rig.open();
  rig.root.NoteOn(10, 0, 60, 100, -1);
  rig.root.NoteOn(10, 0, 62, 100, -1);
  rig.root.NoteOn(10, 3, 64, 100, -1);
  rig.root.HoldVoice(0, 60);
  rig.root.HoldVoice(3, 64);
  EXPECT_TRUE(rig.root.voice_at(0).held);
  rig.root.ReleaseHeldNote(50, 0);
  rig.master.Process(96);
  EXPECT_EQ(rig.in_voice<TestNoteSource>(0)->heard.back(), (Heard{UET_NOTE_OFF, 50, 0, 60, 0}));
  EXPECT_FALSE(rig.root.voice_at(0).held);
  EXPECT_EQ(rig.root.voice_at(1).note_off_time, Voice::kNoteHeld);
  EXPECT_EQ(rig.root.voice_at(2).note_off_time, Voice::kNoteHeld);  // held on another channel
  EXPECT_TRUE(rig.root.voice_at(2).held);
}

// Asking for voice 0 takes it although it is busy, where a free choice would have moved on to
// voice 1. Voice 2 exists in the rig, but only one voice is in play, so that request falls back to
// voice 0.
TEST(VoiceNotes, ARequestedVoiceIsUsedAndOneBeyondThoseInPlayBecomesVoiceZero) {
  VoiceRig rig(3);
  rig.open();
  rig.root.NoteOn(10, 0, 60, 100, -1);
  EXPECT_EQ(rig.root.NoteOn(20, 0, 62, 100, 0), 0);
  EXPECT_EQ(rig.root.NoteOn(30, 0, 64, 100, 2), 0);
  EXPECT_EQ(rig.root.voice_at(0).note, 64);
  // Requested voices bring no further voice into play.
  EXPECT_EQ(rig.root.voices_in_play(), 1);
}

// The lookup has a side effect: it sets the found voice's note to 0. A module that is no voice's
// note source gives -1.
TEST(VoiceNotes, VoiceOfNoteSourceFindsTheVoiceAndClearsItsNote) {
  VoiceRig rig(2);
  rig.open();
  rig.root.NoteOn(10, 0, 60, 100, -1);
  EXPECT_EQ(rig.root.VoiceOfNoteSource(rig.in_voice<TestNoteSource>(1)), 1);
  EXPECT_EQ(rig.root.VoiceOfNoteSource(rig.source), 0);
  EXPECT_EQ(rig.root.voice_at(0).note, 0);
  EXPECT_EQ(rig.root.VoiceOfNoteSource(rig.voice), -1);
  // Voice 0 with note 0 is taken first again.
  EXPECT_EQ(rig.root.NoteOn(20, 0, 62, 100, -1), 0);
}

// The change is forwarded at sample 10 but is stamped 96, the end of the block then running.
TEST(VoiceNotes, ProgramChangesReachTheContainersModulesOfEveryOpenVoiceAtTheBlockEnd) {
  VoiceRig rig(2);
  // Set by hand on both copies, as forwarding picks out the modules whose owning container is the
  // one passed to ForwardToVoices.
  for (int32_t k = 0; k < 2; ++k) rig.in_voice<TestVoiceModule>(k)->owning_container = &rig.root;
  rig.open();
  rig.master.Process(10);
  rig.root.ForwardToVoices(&rig.root, 5);
  // Takes the clock from 10 to 110, past the 96 at which the change is due.
  rig.master.Process(100);
  using Program = std::pair<uint32_t, int32_t>;
  EXPECT_EQ(rig.voice->programs, (std::vector<Program>{{96, 5}}));
  // The waiting voice takes it when a note wakes it.
  TestVoiceModule* spare = rig.in_voice<TestVoiceModule>(1);
  EXPECT_TRUE(spare->programs.empty());
  rig.root.NoteOn(150, 0, 60, 100, -1);
  // The first note takes voice 0, so it needs this second one to wake voice 1.
  rig.root.NoteOn(150, 0, 62, 100, -1);
  rig.master.Process(96);
  ASSERT_EQ(spare->programs.size(), 1u);
  EXPECT_EQ(spare->programs[0].second, 5);
  EXPECT_TRUE(rig.in_voice<TestNoteSource>(0)->FirstEvent() == nullptr);
}

// Nothing is linked here, so the polyphonic flags are set by hand. Cloning copies only the flagged
// module; the unflagged one is left out and shared with the original container.
TEST(VoiceSetUp, AContainerCopyTakesCopiesOfItsPolyphonicModulesWiredLikeThePrimarys) {
  TestMaster master;
  ug_container root;
  root.SetMaster(&master);
  auto* shared = add_to<TestSource>(root, master);
  auto* inner = add_to<ug_container>(root, master);
  auto* per_voice = add_to<TestVoiceModule>(*inner, master);
  auto* fixed = add_to<TestPassThrough>(*inner, master);
  per_voice->connect(shared->get_plug(0), per_voice->get_plug(TestVoiceModule::PN_GATE));
  fixed->connect(per_voice->get_plug(TestVoiceModule::PN_OUT), fixed->get_plug(0));
  per_voice->set_polyphonic(true);
  inner->set_polyphonic(true);

  // This pointer owns the copy for the rest of the test; the plain pointers taken from it below do
  // not.
  std::unique_ptr<ug_base> made = inner->clone();
  auto* copy = static_cast<ug_container*>(made.get());
  ASSERT_EQ(copy->voice_at(0).modules.size(), 1u);
  ug_base* per_voice_copy = copy->voice_at(0).modules[0].get();
  EXPECT_NE(dynamic_cast<TestVoiceModule*>(per_voice_copy), nullptr);
  EXPECT_EQ(per_voice_copy->parent_container, copy);
  CUGLookupList lookup;
  lookup.add(inner, copy);
  // The inner pairs must be in the lookup before the connections are cloned, because that step
  // uses it to find which copy stands for which original.
  copy->add_inner_pairs(lookup);
  EXPECT_EQ(lookup.lookup(per_voice), per_voice_copy);
  copy->clone_connections(inner, lookup);
  // The source lies outside the copied container, so the copied plug connects to the original
  // source.
  EXPECT_EQ(per_voice_copy->get_plug(TestVoiceModule::PN_GATE)->connections.front()->from, shared->get_plug(0));
  // Into the shared module through the summer that its second source makes.
  EXPECT_EQ(fixed->get_plug(0)->connections.size(), 1u);
  EXPECT_NE(dynamic_cast<ug_adder*>(fixed->get_plug(0)->connections.front()->from->module), nullptr);
}

// A drum trigger gives each of its wired outputs a voice of its own.
class TestDrumTrigger : public TestNoteSource {
 public:
  TestDrumTrigger() { set_process_routine(&TestDrumTrigger::process_nothing); }
  ug_base* new_instance() override { return new TestDrumTrigger; }
  void list_interface(std::vector<InterfaceObject>& rows) override {
    // The order of the names sets the plug numbers, from Kick at 0 to Tom at 3.
    for (const char* name : {"Kick", "Snare", "Hat", "Tom"})
      rows.push_back(plug_row(name).out().audio().value("0"));
  }
  bool wants_voice_mixing() override { return false; }
  // Numbering starts at 1 because voice 0 keeps the shared modules. Unconnected outputs use up no
  // number: with outputs 0, 1 and 3 wired, output 3 gets voice 3. Everything wired to one output
  // shares its voice.
  void assign_drum_voices() override {
    int32_t next = 1;
    for (int32_t i = 0; i < plug_count(); ++i) {
      if (!get_plug(i)->IsConnected()) continue;
      for (connector* c : get_plug(i)->connections) c->to->module->assign_voice_downstream(next);
      ++next;
    }
  }
};

TEST(DrumVoices, EachUsedDrumOutputGetsAVoiceAtLinkTime) {
  TestMaster master;
  ug_container root;
  root.SetMaster(&master);
  ug_base* trigger = add_to<TestDrumTrigger>(root, master);
  trigger->set_polyphonic(false);
  ug_base* drums[3];
  for (ug_base*& d : drums) d = add_to<TestPassThrough>(root, master);
  ug_base* mix = add_to<voice_test::TestCollector>(root, master);
  // Outputs 0, 1 and 3 are used.
  const int32_t outputs[3] = {0, 1, 3};
  for (int i = 0; i < 3; ++i) {
    drums[i]->connect(trigger->get_plug(outputs[i]), drums[i]->get_plug(0));
    mix->connect(drums[i]->get_plug(1), mix->get_plug(0));
  }
  root.link_io();
  root.sort_modules();

  // Voice 0 for the shared modules, plus one voice for each of the three wired outputs.
  ASSERT_EQ(root.voice_count(), 4);
  for (int32_t k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    Voice& v = root.voice_at(k);
    EXPECT_EQ(v.note_source, trigger);
    EXPECT_EQ(v.note, k);
    ASSERT_NE(v.monitor, nullptr);
    ASSERT_EQ(v.modules.size(), 2u);
    // The drum modules themselves are moved into their voices; no copies are made.
    EXPECT_EQ(v.modules[0].get(), drums[k - 1]);
    EXPECT_TRUE(drums[k - 1]->HasFlag(UGF_POLYPHONIC));
    EXPECT_EQ(v.modules[1].get(), v.monitor);
  }
  // The trigger, the mix and the summer in front of it are shared.
  for (auto& m : root.voice_at(0).modules) EXPECT_FALSE(m->HasFlag(UGF_POLYPHONIC));
  EXPECT_EQ(mix->voice, 0);

  root.open();
  // Opening puts every drum voice in play at once, so the request for voice 2 below is honoured.
  EXPECT_EQ(root.voices_in_play(), 4);
  EXPECT_EQ(root.NoteOn(10, 9, 38, 100, 2), 2);
  master.Process(96);
  // All drum voices have the trigger as their note source, so the event arrives there with its own
  // note, 38, and not the voice's number.
  EXPECT_EQ(static_cast<TestDrumTrigger*>(trigger)->heard, (std::vector<Heard>{{UET_NOTE_ON, 10, 9, 38, 100}}));
}

}  // namespace

}  // namespace voice_allocation_test
