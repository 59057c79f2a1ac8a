// "Midi to CV" through the engine: notes become gate, pitch, velocity and aftertouch at the
// sample of their MIDI message whatever the host's block sizes, with poly and mono modes, legato,
// portamento, pitch bend and channel pressure, sleeping when nothing changes and allocating
// nothing on the audio thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/module_database.h"
#include "core/module_info.h"
#include "modules/control/ug_midi_to_cv.h"
#include "registry/startup.h"
#include "tests/control/note_rig.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/plug_rows.h"

namespace midi_to_cv_test {

using counting_allocator::allocations_in;

namespace {

using C = ug_midi_to_cv;
// These index the rig's recorded outputs, so they must keep the order of the plug list CvRig hands
// to NoteRig below. The split test also relies on there being four of them when it turns a list
// index back into a voice and an output.
enum { GATE, PITCH, VELOCITY, AFTERTOUCH };

class CvRig : public NoteRig<ug_midi_to_cv> {
 public:
  // The settings go by plug name and typed text, and a plug left out keeps its default. Polyphony
  // 1 makes a second note land on the voice that is already sounding.
  explicit CvRig(int32_t polyphony = 1, const std::vector<Setting>& settings = {})
      : NoteRig(polyphony, {C::PN_GATE, C::PN_PITCH, C::PN_VELOCITY, C::PN_AFTERTOUCH}, settings) {}

  // The time is absolute, counted from the rig's first sample. The vector's at() throws if the
  // test has not rendered that far.
  float at(int32_t output, uint32_t time, int32_t v = 0) { return samples(output, v).at(time); }
  // The samples of an output from time on (count of them).
  std::vector<float> stretch(int32_t output, uint32_t time, int32_t count, int32_t v = 0) {
    // The iterators are unchecked, so time + count must not pass the samples already rendered.
    // stretch(GATE, 99, 5) gives samples 99 to 103.
    const auto& s = samples(output, v);
    return {s.begin() + time, s.begin() + time + count};
  }
};

// Retrigger is left at its default of 1, so a legato note in this setup still drops the gate.
const std::vector<Setting> kMono = {{"Mono Mode", "1"}};

// Every way of cutting 300 samples that the engine must not hear: one call, calls of one sample,
// odd sizes across block boundaries, and blocks that end right at the note.
const std::vector<std::vector<int32_t>> kHostSplits = {{300}, {1},    {7, 13, 96, 5}, {10, 1, 2, 64, 250},
                                                       {96},  {95, 2}};

TEST(MidiToCv, TheRegistryMakesItAndItListsItsPlugsInOrder) {
  // The rows are compared in plug order, and a saved or wired plug is reached by that position, so
  // a new plug changes this list too.
  const std::vector<expected_plug_row> expected = {
      {"MIDI In", DR_IN, DT_MIDI, "0", "", 0, ""},
      {"Channel", DR_IN, DT_ENUM, "0", "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 3, "MIDI Channel"},
      {"Bend Range", DR_IN, DT_ENUM, "12", "range 0,12", 0, "Maximum MIDI bender range in semitones"},
      {"Gate", DR_OUT, DT_FSAMPLE, "0", "", 0, "Use this to control an envelope (ADSR)"},
      {"Pitch", DR_OUT, DT_FSAMPLE, "0", "", 0, "Use this to control an Oscillator or Filter Pitch"},
      {"Velocity", DR_OUT, DT_FSAMPLE, "0", "", 0, "Provides MIDI velocity level (How fast you hit the key)"},
      {"Aftertouch", DR_OUT, DT_FSAMPLE, "0", "", 0, "Provides MIDI Aftertouch level"},
      {"Mono Mode", DR_IN, DT_ENUM, "0", "On=1,Off=0", 2,
       "Limit sound to one voice. Enables the Retrigger option"},
      {"Retrigger", DR_IN, DT_ENUM, "1", "On=1,Off=0", 2,
       "Retrigger Envelopes when playing legato (you hit a note before releasing previous). Used with Mono Mode."},
      {"Portamento Time", DR_IN, DT_FSAMPLE, "0", "", 2,
       "Time for pitch to slide to a new note (When you play legato). Activated in Mono Mode."},
  };
  // The classes have to be registered before the database is asked for the module by name.
  register_serialisable_classes();
  module_database* db = module_database::acquire("/tmp/ravelcord.so");
  const Module_Info* type = db->find_by_name("Midi to CV");
  ASSERT_NE(type, nullptr);
  // The module is made while the database is still held; type is not used after the release.
  std::unique_ptr<ug_base> made = type->CreateDspObject();
  module_database::release();
  auto* module = dynamic_cast<ug_midi_to_cv*>(made.get());
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(module->HasFlag(UGF_NOTE_SOURCE) && module->HasFlag(UGF_POLYPHONIC) &&
              module->HasFlag(UGF_SORTS_EARLIER));

  expect_plug_rows(*module, expected);
}

TEST(MidiToCv, NoteOnAtItsDeltaGivesPitchAndVelocityAtOnceAndTheGateThreeSamplesLater) {
  // The note at sample 10 falls at a different place in the host blocks with each split: inside
  // the single block of 300, or on the first sample of the second block when the first is 10 long.
  for (const auto& split : kHostSplits) {
    SCOPED_TRACE(testing::Message() << "first host block " << split[0]);
    CvRig rig;
    rig.note_on(10, 69, 100);
    rig.render(300, split);
    for (uint32_t t = 0; t < 300; ++t) {
      SCOPED_TRACE(testing::Message() << "sample " << t);
      // The gate lags its note by three samples: a note at 10 opens it at 13, while pitch and
      // velocity have already changed at 10. An envelope started by the gate therefore finds both
      // in place.
      ASSERT_EQ(rig.at(GATE, t), t >= 13 ? 1.0f : 0.0f);
      ASSERT_EQ(rig.at(PITCH, t), t >= 10 ? 0.5f : 0.0f);
      ASSERT_EQ(rig.at(VELOCITY, t), t >= 10 ? 100.0f / 127.0f : 0.0f);
      ASSERT_EQ(rig.at(AFTERTOUCH, t), 0.0f);
    }
  }
}

TEST(MidiToCv, NotesGiveOneTwelfthOfAVoltPerSemitoneAroundFiveVoltsForNote69) {
  // A sample value of 1.0 stands for 10 V, so a semitone is 1/120 and an octave 0.1. Note 81 gives
  // 0.5 + 12/120 = 0.6. Note 0 gives 0.5 - 0.575 = -0.075, so the low end must not be clipped at
  // zero.
  const std::pair<int32_t, float> cases[] = {
      {69, 0.5f}, {81, 0.6f}, {57, 0.4f}, {0, 0.5f - 69.0f / 120.0f}, {127, 0.5f + 58.0f / 120.0f}};
  for (auto [note, pitch] : cases) {
    CvRig rig;
    rig.note_on(0, note, 64);
    rig.render(20);
    EXPECT_NEAR(rig.at(PITCH, 19), pitch, 1e-6f) << "note " << note;
  }
}

TEST(MidiToCv, ANoteOffOrANoteOnOfVelocityZeroEndsTheGateAtItsSample) {
  // Most keyboards and many files end their notes with a note-on of velocity 0.
  for (bool velocity_zero : {false, true}) {
    for (bool mono : {false, true}) {
      SCOPED_TRACE(testing::Message() << (velocity_zero ? "note-on of velocity 0" : "note-off")
                                      << (mono ? ", mono" : ", poly"));
      CvRig rig(1, mono ? kMono : std::vector<Setting>{});
      rig.note_on(0, 60, 90);
      if (velocity_zero) rig.note_on(50, 60, 0);
      else rig.note_off(50, 60);
      // With blocks of 33 the note ends in the second block, at offset 17, so the gate has to
      // close in mid-block.
      rig.render(200, {33});
      EXPECT_EQ(rig.at(GATE, 49), 1.0f);
      EXPECT_EQ(rig.at(GATE, 50), 0.0f);
      EXPECT_EQ(rig.at(GATE, 199), 0.0f);
      EXPECT_EQ(rig.at(PITCH, 199), C::note_pitch(60)) << "pitch stays after the note";
    }
  }
}

TEST(MidiToCv, ANoteOffOneOrTwoSamplesAfterItsNoteOnLeavesTheGateClosed) {
  // The gate would open at sample 23, but the release comes at 21 or 22 and must cancel that
  // pending opening. The maximum over the whole recording catches even a single open sample.
  for (int32_t gap : {1, 2}) {
    CvRig rig;
    rig.note_on(20, 64, 100);
    rig.note_off(20 + gap, 64);
    rig.render(200);
    EXPECT_EQ(*std::max_element(rig.samples(GATE).begin(), rig.samples(GATE).end()), 0.0f) << "gap " << gap;
  }
}

TEST(MidiToCv, PolyModeDropsTheGateOfAStillSoundingVoiceForThreeSamples) {
  // With one voice the second note has to reuse the one still sounding. Its gate closes at 100 and
  // reopens at 103, which gives an envelope a fresh edge, while the pitch moves at 100 without
  // waiting.
  CvRig rig(1);
  rig.note_on(0, 60, 100);
  rig.note_on(100, 62, 100);
  rig.render(200);
  EXPECT_EQ(rig.stretch(GATE, 99, 5), (std::vector<float>{1, 0, 0, 0, 1}));
  EXPECT_EQ(rig.at(PITCH, 100), C::note_pitch(62));
}

TEST(MidiToCv, MonoModeWithoutRetriggerKeepsTheGateOpenWhenPlayedLegato) {
  for (const char* retrigger : {"0", "1"}) {
    // Four voices are allowed, yet both notes are read from voice 0, since mono mode keeps them on
    // one voice.
    CvRig rig(4, {{"Mono Mode", "1"}, {"Retrigger", retrigger}});
    rig.note_on(0, 60, 100);
    rig.note_on(100, 67, 100);
    rig.render(200);
    const std::vector<float> legato{1, 1, 1, 1, 1};
    const std::vector<float> retriggered{1, 0, 0, 0, 1};
    EXPECT_EQ(rig.stretch(GATE, 99, 5), *retrigger == '1' ? retriggered : legato) << "retrigger " << retrigger;
    EXPECT_EQ(rig.at(PITCH, 100), C::note_pitch(67)) << "portamento 0 jumps, also legato";
  }
}

// Releasing 64 at 100 closes the gate although 60 is still held, and the pitch does not fall back
// to 60. The later release of 60 changes nothing, and the note at 180 opens the gate at 183 as
// usual.
TEST(MidiToCv, MonoModeClosesTheGateWhenTheNewestKeyIsReleasedAndIgnoresTheOlderOne) {
  CvRig rig(4, kMono);
  rig.note_on(0, 60, 100);
  rig.note_on(50, 64, 100);
  rig.note_off(100, 64);
  rig.note_off(150, 60);
  rig.note_on(180, 67, 100);
  rig.render(300);
  EXPECT_EQ(rig.at(GATE, 99), 1.0f);
  EXPECT_EQ(rig.at(GATE, 100), 0.0f);
  EXPECT_EQ(rig.at(GATE, 179), 0.0f);
  EXPECT_EQ(rig.at(GATE, 183), 1.0f);
  EXPECT_EQ(rig.at(PITCH, 120), C::note_pitch(64));
}

TEST(MidiToCv, VelocityJumpsInPolyModeAndGlidesOverTenSamplesInMonoMode) {
  CvRig poly;
  poly.note_on(10, 60, 127);
  poly.render(50);
  EXPECT_EQ(poly.at(VELOCITY, 10), 1.0f);

  CvRig mono(1, kMono);
  mono.note_on(10, 60, 127);
  mono.render(50);
  const std::vector<float> glide = mono.stretch(VELOCITY, 10, 11);
  for (int32_t k = 1; k <= 10; ++k) {
    // The glide follows the curve 3x² - 2x³ and takes its first step on the note's own sample, so
    // step k is sample 9 + k. Step 1 gives 0.028, step 5 gives 0.5 at sample 14, and step 10 must
    // land on exactly 1.
    const float x = static_cast<float>(k) / 10.0f;
    EXPECT_NEAR(glide[k - 1], 3 * x * x - 2 * x * x * x, 1e-5f) << "step " << k;
  }
  EXPECT_EQ(glide[9], 1.0f);
  EXPECT_EQ(glide[10], 1.0f);
}

TEST(MidiToCv, ChannelPressureReachesTheAftertouchOverFourSamples) {
  CvRig rig;
  rig.note_on(0, 60, 100);
  // Messages are packed with the status in the lowest byte and the data bytes above it: 0xD0 is
  // channel pressure on the first channel, 127 its full value. It rises by a quarter per sample
  // from 40 and is complete at 43.
  rig.midi(40, 0xD0 | 127 << 8);
  rig.render(100);
  EXPECT_EQ(rig.stretch(AFTERTOUCH, 39, 6), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1, 1}));
}

// A portamento of 5 V lasts 2^(-4400/1200) s; the pitch climbs one octave in equal steps.
TEST(MidiToCv, LegatoNotesGlideByThePortamentoTimeAndTheNextNoteAfterAReleaseJumps) {
  const float rate = 44100.0f;
  const float seconds = C::glide_seconds(0.5f);
  ASSERT_NEAR(seconds, 0.0787f, 0.0005f);
  // About 0.0787 s at 44100 Hz rounds to 3473 samples.
  const int32_t length = static_cast<int32_t>(seconds * rate + 0.5f);
  CvRig rig(1, {{"Mono Mode", "1"}, {"Portamento Time", "5"}});
  rig.note_on(0, 60, 100);
  rig.note_on(100, 72, 100);
  rig.render(100 + length + 200, {500});
  const float from = C::note_pitch(60), to = C::note_pitch(72);
  EXPECT_EQ(rig.at(PITCH, 99), from);
  // The first step is due on the note's own sample. It is about 0.000029, larger than the
  // tolerance, so a glide that starts one sample late fails here.
  EXPECT_NEAR(rig.at(PITCH, 100), from + (to - from) / (seconds * rate), 1e-5f);
  EXPECT_NEAR(rig.at(PITCH, 100 + length / 2), (from + to) / 2, 1e-3f);
  // Two spare samples allow for rounding of the length, but the end value must be exact, without
  // leftover error from the added steps.
  EXPECT_EQ(rig.at(PITCH, 100 + length + 2), to);
  // A finished glide has to mark its output as static again, so that the modules fed by it can
  // stop working too.
  EXPECT_EQ(rig.voice(0).get_plug(C::PN_PITCH)->state, ST_STOP);

  // The newest key goes up while the older one is still down: nothing is legato any more.
  const uint32_t t = rig.now();
  // Event times count from the next sample to be rendered, so after the first render these fall at
  // t and t + 10.
  rig.note_off(0, 72);
  rig.note_on(10, 76, 100);
  rig.render(50);
  EXPECT_EQ(rig.at(PITCH, t + 10), C::note_pitch(76));
}

TEST(MidiToCv, FullPitchBendMovesByTheBendRangeOverASixtiethOfASecond) {
  struct Case {
    const char* range;
    float octaves;
  };
  for (const Case c : {Case{"12", 1.0f}, Case{"2", 2.0f / 12.0f}, Case{"0", 0.0f}}) {
    SCOPED_TRACE(testing::Message() << "bend range " << c.range);
    CvRig rig(1, {{"Bend Range", c.range}});
    rig.note_on(0, 69, 100);
    rig.render(200);
    // Two data bytes of 127 make the 14-bit value 16383, which is 8191 above the centre of 8192.
    // That is why full upward bend is 8191/8192 of the range and not all of it.
    rig.midi(0, 0xE0 | 127 << 8 | 127 << 16);
    rig.render(1000, {128});
    const float full = 0.1f * c.octaves * 8191.0f / 8192.0f;
    // A sixtieth of a second is 735 samples, so sample 367 is halfway and 800 is past the end. For
    // range 2 the full bend is about 0.0167.
    EXPECT_NEAR(rig.at(PITCH, 200 + 367), 0.5f + full / 2, 2e-4f);
    EXPECT_NEAR(rig.at(PITCH, 200 + 800), 0.5f + full, 1e-6f);
    EXPECT_EQ(rig.voice(0).get_plug(C::PN_PITCH)->state, ST_STOP) << "the bend glide has ended";
  }
}

TEST(MidiToCv, ANoteOnTakesTheChannelsCurrentBendAtOnce) {
  CvRig rig;
  // Both data bytes at 0 mean full bend down, exactly one octave at the default range of 12. The
  // note follows five samples later, far sooner than a bend glide could finish, so 0.4 there shows
  // that the new note takes the bend without gliding.
  rig.midi(0, 0xE0 | 0 << 8 | 0 << 16);
  rig.note_on(5, 69, 100);
  rig.render(100);
  EXPECT_NEAR(rig.at(PITCH, 5), 0.5f - 0.1f, 1e-6f);
}

TEST(MidiToCv, EachVoiceGetsItsOwnNoteAndThePressureOfItsChannel) {
  // Channel -1 takes all channels; the default of 0 would drop the note and the pressure sent on
  // channel index 1.
  CvRig rig(3, {{"Channel", "-1"}});
  rig.note_on(0, 60, 100, 0);
  rig.note_on(10, 64, 100, 1);
  rig.midi(40, 0xD1 | 127 << 8);
  rig.render(100);
  EXPECT_EQ(rig.at(PITCH, 50, 0), C::note_pitch(60));
  EXPECT_EQ(rig.at(PITCH, 50, 1), C::note_pitch(64));
  EXPECT_EQ(rig.at(GATE, 50, 1), 1.0f);
  EXPECT_EQ(rig.at(AFTERTOUCH, 60, 0), 0.0f);
  EXPECT_EQ(rig.at(AFTERTOUCH, 60, 1), 1.0f);
}

// Notes on three voices, legato with portamento, bends and pressure: whatever the host's block
// sizes, every voice's outputs come out sample for sample the same.
TEST(MidiToCv, EveryHostSplitPlaysTheSameSamples) {
  auto play = [](const std::vector<int32_t>& split) {
    CvRig rig(3, {{"Portamento Time", "3"}, {"Channel", "-1"}});
    rig.note_on(3, 60, 100);
    // With host blocks of 96, this note lies on the last sample of the first block and the next
    // one on the first sample of the second.
    rig.note_on(95, 64, 80, 1);
    rig.note_on(96, 67, 70);  // legato: glides from 60
    // The data bytes are 0x00 and 0x20, so the value is 32 * 128 = 4096, half the bend range down.
    // The later 0x7F00 gives 16256, nearly full bend up.
    rig.midi(97, 0xE0 | 0x2000 << 8);
    rig.midi(190, 0xD1 | 90 << 8);
    rig.note_off(191, 64, 1);
    rig.note_on(192, 72, 127, 1);
    rig.midi(400, 0xE1 | 0x7F00 << 8);
    rig.note_off(500, 60);
    rig.note_off(501, 67);
    rig.note_on(502, 48, 10);
    rig.render(4000, split);
    std::vector<std::vector<float>> all;
    // The order of these loops fixes the index as voice * 4 + output, which the failure text below
    // takes apart again.
    for (int32_t v = 0; v < 3; ++v)
      for (int32_t o : {GATE, PITCH, VELOCITY, AFTERTOUCH}) all.push_back(rig.stretch(o, 0, 4000, v));
    return all;
  };
  const auto reference = play({4000});
  for (const auto& split : kHostSplits) {
    const auto got = play(split);
    for (std::size_t i = 0; i < reference.size(); ++i) {
      const auto [a, b] = std::mismatch(got[i].begin(), got[i].end(), reference[i].begin());
      // The iterators are dereferenced only in the failure message, which is not evaluated when a
      // has reached the end.
      ASSERT_TRUE(a == got[i].end()) << "voice " << i / 4 << " output " << i % 4 << ", first host block "
                                     << split[0] << ": sample " << a - got[i].begin() << " is " << *a << ", not "
                                     << *b;
    }
  }
  // Equal constant signals would prove little, so the reference pitch of voice 0 must differ
  // between these two times.
  EXPECT_NE(reference[PITCH][150], reference[PITCH][300]) << "the pitch glides";
}

TEST(MidiToCv, AVoiceCutReachesTheVoicesEnvelopesAndLeavesTheGateOpen) {
  CvRig rig(2);
  // The envelope sits on a master of its own that never runs, so the event it receives stays
  // queued for the test to read.
  TestMaster envelopes_master;
  auto envelope = make_module<TestRecorder>(envelopes_master);
  rig.voice(0).register_envelope(envelope.get());
  rig.note_on(0, 60, 100);
  rig.note_on(50, 60, 90);  // the same note again: the first voice is cut, a new one plays
  rig.render(100);
  ug_event* cut = envelope->FirstEvent();
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->type, UET_VOICE_CUT);
  EXPECT_EQ(cut->time, 50u);
  EXPECT_EQ(cut->param, 0);
  // The 64 is fixed: neither the first note's velocity of 100 nor the second's 90 appears in the
  // cut event.
  EXPECT_EQ(cut->value, note_event_value(60, 64));
  EXPECT_EQ(rig.at(GATE, 99, 0), 1.0f);
  EXPECT_EQ(rig.at(GATE, 99, 1), 1.0f);
  // Nothing has consumed the queued event, so the test empties the queue before the recorder is
  // destroyed.
  envelope->ClearEvents();
}

TEST(MidiToCv, SleepsOnceItsOutputsHaveSettled) {
  CvRig rig;
  rig.note_on(0, 60, 100);
  // 400 samples leave ample time for the gate delay and every jump to end. The note-off must then
  // wake the voice, which is still awake ten samples later.
  rig.render(400);
  EXPECT_TRUE(rig.voice(0).sleeping);
  rig.note_off(0, 60);
  rig.render(10);
  EXPECT_FALSE(rig.voice(0).sleeping);
  EXPECT_EQ(rig.at(GATE, 400 + 5), 0.0f);
}

TEST(MidiToCv, SteadyPlayingAllocatesNothing) {
  CvRig rig(4, {{"Portamento Time", "2"}});
  // The three blocks add up to the 500 samples of a round, so each round meets the same block
  // borders.
  const std::vector<int32_t> split{128, 77, 295};
  auto play = [&](int rounds) {
    for (int r = 0; r < rounds; ++r) {
      // In rounds where r % 12 is 7 this is also note 67, so the next note-on repeats a key that
      // is still held.
      rig.note_on(3, 60 + r % 12, 100);
      rig.note_on(40, 67, 90);
      rig.midi(60, 0xE0 | (r % 2 ? 0x7F7F : 0x0040) << 8);
      rig.midi(70, 0xD0 | (r * 10 % 128) << 8);
      rig.note_off(200, 60 + r % 12);
      rig.note_off(250, 67);
      rig.render(500, split);
    }
  };
  // The first rounds let anything that is allocated on first use settle, so that only steady
  // playing is counted.
  play(4);
  EXPECT_EQ(allocations_in([&] { play(40); }), 0);
}

}  // namespace

}  // namespace midi_to_cv_test
