// The two-oscillator synth rendered through the effect: the output does not depend on how the
// host cuts its blocks, and instances at different sample rates in one process, opened one after
// the other or on two threads at once, each play with their own rate's tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "engine/sample_lanes.h"
#include "tests/effect/effect_loader.h"
#include "tests/effect/two_oscillator_synth.h"
#include "tests/support/effect_driver.h"

namespace synth_render_test {

namespace {

using effect_driver::EventList;
using effect_driver::midi_event;

constexpr int kVoices = 16;
constexpr int kLength = 12000;
constexpr int kMaxBlock = 4096;

constexpr audioMasterCallback host = effect_driver::quiet_host;

std::vector<uint8_t> synth_patch(bool lfo_on_cutoff) {
  fixture::PatchWriter patch;
  fixture::build_two_oscillator_synth(patch, kVoices, lfo_on_cutoff);
  return patch.bytes();
}

// Notes at frames that fall inside blocks and on their edges; every voice sounds, some end.
struct timed_note {
  int frame;
  uint8_t status, key, velocity;
};
std::vector<timed_note> score() {
  std::vector<timed_note> notes;
  for (int i = 0; i < kVoices; ++i)
    notes.push_back({i * 97 + (i % 3), 0x90, static_cast<uint8_t>(36 + 3 * i), 100});
  for (int i = 0; i < kVoices; i += 3)
    notes.push_back({5000 + i * 131, 0x80, static_cast<uint8_t>(36 + 3 * i), 0});
  notes.push_back({9000, 0x90, 40, 90});
  return notes;
}

class SynthInstance {
 public:
  explicit SynthInstance(float rate, bool lfo_on_cutoff = true) : SynthInstance(lfo_on_cutoff) { start(rate); }
  // Created only: the effect opens and starts its engine in start.
  explicit SynthInstance(bool lfo_on_cutoff = true)
      : effect_(effect_loader::create_with_patch(synth_patch(lfo_on_cutoff), host)) {}
  void start(float rate) {
    if (!effect_) return;
    dispatch(effOpen);
    effect_->dispatcher(effect_, effSetSampleRate, 0, 0, nullptr, rate);
    dispatch(effSetBlockSize, kMaxBlock);
    dispatch(effMainsChanged, 1);
  }
  ~SynthInstance() {
    if (!effect_) return;
    dispatch(effMainsChanged, 0);
    dispatch(effClose);
  }
  bool loaded() const { return effect_ != nullptr; }

  // The next n frames of the left output, with the score's events of those frames.
  void render(int n, std::vector<float>& into) {
    std::vector<VstMidiEvent> due;
    for (const timed_note& note : notes_)
      if (note.frame >= position_ && note.frame < position_ + n)
        due.push_back(midi_event(note.frame - position_, note.status, note.key, note.velocity));
    if (!due.empty()) {
      EventList events(due);
      dispatch(effProcessEvents, 0, events.get());
    }
    std::vector<float> left(n), right(n);
    float* outputs[] = {left.data(), right.data()};
    effect_->processReplacing(effect_, nullptr, outputs, n);
    into.insert(into.end(), left.begin(), left.end());
    position_ += n;
  }

 private:
  intptr_t dispatch(int32_t opcode, intptr_t value = 0, void* ptr = nullptr) {
    return effect_->dispatcher(effect_, opcode, 0, value, ptr, 0.0f);
  }

  AEffect* effect_;
  std::vector<timed_note> notes_ = score();
  int position_ = 0;
};

// The whole score in host blocks of the given sizes, the last size repeating.
std::vector<float> render_in_blocks(SynthInstance& synth, const std::vector<int>& sizes) {
  std::vector<float> out;
  if (!synth.loaded()) return out;
  for (size_t i = 0; static_cast<int>(out.size()) < kLength; ++i) {
    const int n = std::min(sizes[std::min(i, sizes.size() - 1)], kLength - static_cast<int>(out.size()));
    synth.render(n, out);
  }
  return out;
}

std::vector<float> render_in_blocks(const std::vector<int>& sizes, float rate = 44100.0f,
                                    bool lfo_on_cutoff = true) {
  SynthInstance synth(rate, lfo_on_cutoff);
  return render_in_blocks(synth, sizes);
}

void expect_same_bits(const std::vector<float>& actual, const std::vector<float>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i)
    ASSERT_EQ(std::bit_cast<uint32_t>(actual[i]), std::bit_cast<uint32_t>(expected[i])) << "frame " << i;
}

TEST(SynthRender, TheOutputIsTheSameBitForBitHoweverTheHostCutsItsBlocks) {
  const std::vector<float> reference = render_in_blocks({256});
  ASSERT_EQ(reference.size(), static_cast<size_t>(kLength));
  float peak = 0.0f;
  for (float v : reference) peak = std::max(peak, v < 0 ? -v : v);
  ASSERT_GT(peak, 0.01f);  // the voices sound

  const std::vector<std::vector<int>> splits = {
      {1}, {7}, {100}, {4096}, {3, 250, 1, 96, 95, 97, 4000, 13, 512, 2}};
  for (const auto& sizes : splits) {
    SCOPED_TRACE(testing::Message() << "first block " << sizes[0] << " of " << sizes.size());
    expect_same_bits(render_in_blocks(sizes), reference);
  }
}

// One build plays the same bits on every processor: the eight-lane code, where this one has it,
// gives what the four-lane code gives.
TEST(SynthRender, EightLanesPlayTheSameBitsAsFour) {
  if (!wide_lanes_supported()) GTEST_SKIP() << "this processor runs four lanes only";
  set_wide_lanes(false);
  const std::vector<float> four = render_in_blocks({256});
  set_wide_lanes(true);
  ASSERT_EQ(four.size(), static_cast<size_t>(kLength));
  expect_same_bits(render_in_blocks({256}), four);
}

// Voices rendered side by side in lanes play the very bits of voices rendered one by one, on
// either lane width and for host blocks that cut pairs of samples, stretches and notes anywhere;
// with the LFO streaming the filter's cutoff, and with the cutoff static while the chord holds.
TEST(SynthRender, VoicesSideBySidePlayTheSameBitsAsVoiceByVoice) {
  for (bool lfo_on_cutoff : {true, false}) {
    set_voice_lanes(false);
    const std::vector<float> voice_by_voice = render_in_blocks({256}, 44100.0f, lfo_on_cutoff);
    set_voice_lanes(true);
    ASSERT_EQ(voice_by_voice.size(), static_cast<size_t>(kLength));
    for (bool wide : {true, false}) {
      if (wide && !wide_lanes_supported()) continue;
      set_wide_lanes(wide);
      for (int block : {1, 7, 96, 256, 1000}) {
        SCOPED_TRACE(testing::Message() << (lfo_on_cutoff ? "streaming" : "static") << " cutoff, "
                                        << (wide ? "eight" : "four") << " lanes, blocks of " << block);
        expect_same_bits(render_in_blocks({block}, 44100.0f, lfo_on_cutoff), voice_by_voice);
      }
    }
    set_wide_lanes(true);
  }
}

TEST(SynthRender, InstancesAtTwoRatesInOneProcessEachPlayTheirOwnRatesTables) {
  const std::vector<float> alone_44100 = render_in_blocks({256}, 44100.0f);
  const std::vector<float> alone_96000 = render_in_blocks({256}, 96000.0f);
  ASSERT_EQ(alone_44100.size(), static_cast<size_t>(kLength));
  ASSERT_NE(alone_44100, alone_96000);

  // Both open before either plays; then they play in turns.
  SynthInstance first(44100.0f), second(96000.0f);
  ASSERT_TRUE(first.loaded() && second.loaded());
  std::vector<float> together_44100, together_96000;
  while (static_cast<int>(together_44100.size()) < kLength) {
    first.render(256, together_44100);
    second.render(256, together_96000);
  }
  together_44100.resize(kLength);
  together_96000.resize(kLength);
  expect_same_bits(together_44100, alone_44100);
  expect_same_bits(together_96000, alone_96000);
}

// Each thread opens its instance and starts its engine as the other starts its own, so that both
// may build the tables they share (and those of their own rate) at once, then plays the whole
// score. The effects are made and deleted on this thread, as a host's GUI thread would.
TEST(SynthRender, InstancesStartingOnTwoThreadsAtTwoRatesPlayAsAlone) {
  const std::vector<float> alone_44100 = render_in_blocks({256}, 44100.0f);
  const std::vector<float> alone_48000 = render_in_blocks({256}, 48000.0f);
  ASSERT_EQ(alone_44100.size(), static_cast<size_t>(kLength));
  ASSERT_NE(alone_44100, alone_48000);

  for (int round = 0; round < 3; ++round) {
    SynthInstance first_synth, second_synth;
    std::latch ready(2);
    std::vector<float> at_44100, at_48000;
    const auto play = [&ready](SynthInstance& synth, float rate, std::vector<float>& out) {
      ready.arrive_and_wait();
      synth.start(rate);
      out = render_in_blocks(synth, {256});
    };
    std::thread first(play, std::ref(first_synth), 44100.0f, std::ref(at_44100));
    std::thread second(play, std::ref(second_synth), 48000.0f, std::ref(at_48000));
    first.join();
    second.join();
    SCOPED_TRACE(testing::Message() << "round " << round);
    expect_same_bits(at_44100, alone_44100);
    expect_same_bits(at_48000, alone_48000);
  }
}

}  // namespace

}  // namespace synth_render_test
