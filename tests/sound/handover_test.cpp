// The two hand-overs of this folder's modules under a writer and a reader on their own threads,
// as the editor or panel (GUI) and the engine (render) use them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "modules/sound/envelope_ms.h"
#include "modules/sound/freq_anal.h"

namespace handover_test {

namespace {

// The editor publishes list after list while an instance keeps switching to the newest: every list
// it holds is whole (closed by its END record, every record of one publication) until it leaves it.
TEST(HandOver, SegmentListsStayWholeWhileAnInstanceReadsThem) {
  env_segment_lists lists;
  lists.publish({{0.0f, 1.0f, env_segment::END}});
  std::atomic<bool> done{false};
  std::thread editor([&] {
    for (int i = 1; i <= 3000; ++i) {
      const float mark = static_cast<float>(i);
      lists.publish(
          {{mark, mark, env_segment::PLAIN}, {mark, mark, env_segment::SUSTAIN}, {mark, mark, env_segment::END}});
    }
    done = true;
  });
  env_segment_lists::entry* held = nullptr;
  int32_t broken = 0;
  float last = -1.0f;
  while (!done.load()) {
    held = lists.take_newest(held);
    const std::vector<env_segment>& records = held->records;
    if (records.empty() || records.back().kind != env_segment::END) ++broken;
    for (const env_segment& r : records)
      if (r.level != records.front().level) ++broken;
    if (records.front().level < last) ++broken;  // never an older list than the one before
    last = records.front().level;
  }
  editor.join();
  env_segment_lists::leave(held);
  EXPECT_EQ(broken, 0);
  lists.publish({});
  EXPECT_EQ(lists.kept(), 2u);
}

// The analyser writes frames while the panel takes them: every frame taken is one frame, never
// parts of two.
TEST(HandOver, SpectrumFramesAreTakenWhole) {
  spectrum_frame frame;
  std::atomic<bool> done{false};
  std::thread engine([&] {
    int written = 0;
    while (written < 2000) {
      if (!frame.writable()) {
        std::this_thread::yield();
        continue;
      }
      ++written;
      std::fill(frame.linear(), frame.linear() + spectrum_frame::kLinearPoints, static_cast<float>(written));
      std::fill(frame.log(), frame.log() + spectrum_frame::kLogPoints, static_cast<float>(written));
      frame.publish();
    }
    done = true;
  });
  std::vector<float> linear(spectrum_frame::kLinearPoints), log(spectrum_frame::kLogPoints);
  int32_t torn = 0, taken = 0;
  while (!done.load() || !frame.writable()) {
    if (!frame.take(linear.data(), log.data())) {
      std::this_thread::yield();
      continue;
    }
    ++taken;
    for (float v : linear) torn += v != linear[0];
    for (float v : log) torn += v != linear[0];
  }
  engine.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(taken, 2000);
}

}  // namespace

}  // namespace handover_test
