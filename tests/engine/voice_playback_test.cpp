// Voices while the engine renders: waiting and released voices are suspended and cost nothing,
// notes wake them at their sample, nothing is allocated once the engine runs, and the host's
// buffer sizes never change what is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "tests/engine/voice_rig.h"
#include "tests/support/allocation_counter.h"

namespace voice_playback_test {

namespace {

using voice_test::TestNoteSource;
using voice_test::TestVoiceModule;
using voice_test::VoiceRig;

long allocations_in(const std::function<void()>& work) {
  counting_allocator::allocations = 0;
  counting_allocator::counting = true;
  work();
  counting_allocator::counting = false;
  return counting_allocator::allocations;
}

struct Note {
  uint32_t time;
  int16_t note;
  int16_t velocity;  // 0: note-off
};

// Polyphony 3: every voice is taken, one is stolen, released voices go quiet and are suspended,
// and later notes wake them again.
const std::vector<Note> kSong = {{10, 60, 100},  {100, 62, 90},  {205, 64, 80}, {290, 65, 70},  {300, 60, 0},
                                 {333, 62, 0},   {350, 67, 60},  {470, 64, 0},  {471, 65, 0},   {480, 67, 0},
                                 {1000, 69, 50}, {1001, 71, 40}, {1100, 69, 0}, {1300, 72, 30}, {1301, 71, 0},
                                 {1500, 72, 0},  {2001, 60, 20}, {2100, 60, 0}};

std::vector<float> play(const std::vector<int32_t>& spans, int32_t total, int32_t* suspends = nullptr) {
  VoiceRig rig(3);
  rig.open();
  for (const Note& n : kSong) rig.source->queue_note(n.time, n.note, n.velocity);
  for (int32_t done = 0, i = 0; done < total; ++i) {
    const int32_t n = std::min(spans[i % spans.size()], total - done);
    rig.master.Process(n);
    done += n;
  }
  if (suspends) {
    *suspends = 0;
    for (int32_t k = 0; k < rig.root.voice_count(); ++k) *suspends += rig.in_voice<TestNoteSource>(k)->suspends;
  }
  return rig.collector->heard;
}

TEST(VoicePlayback, TheHostsBufferSizesNeverChangeWhatIsHeard) {
  constexpr int32_t kTotal = 2400;
  int32_t suspends = 0;
  const std::vector<float> whole_blocks = play({96}, kTotal, &suspends);
  ASSERT_EQ(whole_blocks.size(), static_cast<std::size_t>(kTotal));
  // The song reaches every path: voices suspended after their release and woken again.
  EXPECT_GE(suspends, 3);
  EXPECT_NE(std::count(whole_blocks.begin(), whole_blocks.end(), 0.0f), kTotal);
  for (const std::vector<int32_t>& spans :
       std::vector<std::vector<int32_t>>{{37}, {1}, {500}, {1, 50, 13, 200, 95}, {64, 7}}) {
    SCOPED_TRACE(testing::PrintToString(spans));
    const std::vector<float> got = play(spans, kTotal);
    ASSERT_EQ(got.size(), whole_blocks.size());
    const auto differs = std::mismatch(got.begin(), got.end(), whole_blocks.begin());
    EXPECT_EQ(differs.first, got.end()) << "first difference at sample " << differs.first - got.begin();
  }
}

TEST(VoicePlayback, WaitingVoicesAreSuspendedFromTheStartAndCostNothing) {
  VoiceRig rig(4);
  rig.open();
  for (int32_t k = 1; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(rig.root.voice_at(k).reset);
    for (auto& m : rig.root.voice_at(k).modules) {
      if (m->HasFlag(UGF_NOTE_SOURCE)) continue;
      EXPECT_TRUE(m->HasFlag(UGF_SUSPENDED));
      EXPECT_FALSE(rig.running(m.get()));
    }
  }
  rig.master.Process(96 * 10);
  for (int32_t k = 1; k < 4; ++k) EXPECT_EQ(rig.in_voice<TestVoiceModule>(k)->rendered, 0);
  // Voice 0 plays nothing either: it is released from the start and goes quiet.
  EXPECT_TRUE(rig.root.voice_at(0).reset);
  EXPECT_FALSE(rig.running(rig.voice));
}

TEST(VoicePlayback, AReleasedVoiceIsSuspendedOnceQuietAndANoteWakesItAtItsSample) {
  VoiceRig rig(1);
  rig.open();
  rig.source->queue_note(10, 60, 100);
  rig.source->queue_note(200, 60, 0);
  rig.master.Process(96 * 3);
  EXPECT_FALSE(rig.root.voice_at(0).reset);
  EXPECT_TRUE(rig.running(rig.voice));
  rig.master.Process(96 * 3);
  EXPECT_TRUE(rig.root.voice_at(0).reset);
  EXPECT_EQ(rig.root.voice_at(0).note_off_time, 0);
  EXPECT_FALSE(rig.running(rig.voice));
  const int64_t rendered = rig.voice->rendered;
  rig.master.Process(96 * 4);
  EXPECT_EQ(rig.voice->rendered, rendered);

  // Woken by the note inside a block, the voice renders from that sample on.
  rig.source->queue_note(96 * 10 + 40, 62, 100);
  rig.master.Process(96 * 11 - rig.master.sample_clock);
  EXPECT_FALSE(rig.root.voice_at(0).reset);
  EXPECT_EQ(rig.voice->rendered, rendered + 96 - 40);
  EXPECT_TRUE(rig.running(rig.voice));
}

TEST(VoicePlayback, AHeldVoiceIsNeverSuspended) {
  VoiceRig rig(1);
  rig.open();
  rig.source->queue_note(10, 60, 100);
  rig.master.Process(96 * 50);
  EXPECT_FALSE(rig.root.voice_at(0).reset);
  EXPECT_EQ(rig.voice->rendered, 96 * 50);
}

TEST(VoicePlayback, NotesTakingStealingAndWakingVoicesAllocateNothing) {
  VoiceRig rig(8);
  rig.open();
  const std::vector<int32_t> spans = {250, 1, 64, 96, 511, 7};
  uint32_t t = 0;
  int16_t note = 40;
  auto round = [&] {
    // Ten notes on eight voices, then all released: voices taken, stolen, suspended and woken.
    for (int i = 0; i < 10; ++i) rig.source->queue_note(t + 5 + static_cast<uint32_t>(i) * 20, note++, 100);
    rig.source->queue_note(t + 400, -1, 0);
    for (int32_t n : spans) rig.master.Process(n);
    t = rig.master.sample_clock;
    if (note > 100) note = 40;
  };
  round();  // warm-up
  EXPECT_EQ(allocations_in([&] {
              for (int r = 0; r < 20; ++r) round();
            }),
            0);
  EXPECT_EQ(rig.master.pool.DropCount(), 0u);
  EXPECT_EQ(rig.root.voices_in_play(), 8);
  EXPECT_GT(rig.in_voice<TestVoiceModule>(7)->rendered, 0);
}

}  // namespace

}  // namespace voice_playback_test
