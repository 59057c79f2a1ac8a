// The host's audio thread for tests that edit the patch while it plays: blocks of 64 samples of
// one input level, at near a host's pace, collected until the player goes.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/vst2/vst2_abi.h"

// A host that counts the effect's audioMasterIOChanged calls, as one that rebuilds its ports on
// them would; a test sets the count to 0 before it creates the effect.
inline int io_changes = 0;
inline intptr_t io_counting_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  if (opcode == audioMasterIOChanged) ++io_changes;
  return opcode == audioMasterVersion ? 2400 : 0;
}

class host_playing {
 public:
  host_playing(AEffect* effect, float input_level) : input_(kBlock, input_level) {
    played_.reserve(1 << 22);
    audio_ = std::thread([this, effect] {
      std::vector<float> out(kBlock);
      float* i[] = {input_.data()};
      float* o[] = {out.data()};
      while (!stop_.load() && played_.size() + out.size() < played_.capacity()) {
        effect->processReplacing(effect, i, o, kBlock);
        played_.insert(played_.end(), out.begin(), out.end());
        blocks_.fetch_add(1);
        // Near the pace of a host: a block of 64 lasts 1.45 ms.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  ~host_playing() { stop(); }
  host_playing(const host_playing&) = delete;
  host_playing& operator=(const host_playing&) = delete;

  // Ends the thread; what it played.
  const std::vector<float>& stop() {
    stop_.store(true);
    if (audio_.joinable()) audio_.join();
    return played_;
  }
  static void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  // Waits until the thread has played this many more blocks, however slowly it runs (a sanitizer
  // build on a busy machine), but no longer than a few seconds: a pause of a fixed time can end
  // before a fade has been played at all.
  void play_on(int blocks) {
    const int until = blocks_.load() + blocks;
    for (int waited = 0; blocks_.load() < until && waited < kMaxWaitMs; ++waited) pause(1);
  }

  static constexpr int kBlock = 64;
  static constexpr int kMaxWaitMs = 10000;

 private:
  std::vector<float> input_;
  std::vector<float> played_;
  std::atomic<bool> stop_{false};
  std::atomic<int> blocks_{0};
  std::thread audio_;
};
