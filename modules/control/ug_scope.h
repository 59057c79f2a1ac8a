// "Scope": captures sweeps of "Signal A" and "Signal B", each starting at a rising zero crossing
// of A, and hands each finished sweep to its panel display. It runs free about three times a
// second when A does not cross zero, and copies no new sweep while the display has not taken the
// last one. Its container owns it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ug_base.h"

// One finished sweep of each input, from the render side to the display. Render writes a sweep
// only while none is pending and then marks it pending; the display copies it out and clears the
// mark. Shared by the twin and the display, so either may go first.
class scope_sweeps {
 public:
  static constexpr int32_t kSweepLength = 102;  // samples of each input in a sweep

  // Render: a sweep's sample of each input; only while nothing is pending.
  void write(int32_t index, float a, float b) {
    a_[index].store(a, std::memory_order_relaxed);
    b_[index].store(b, std::memory_order_relaxed);
  }
  // Render: the sweep is whole.
  void publish() { pending_.store(true, std::memory_order_release); }
  // Render and GUI.
  bool pending() const { return pending_.load(std::memory_order_acquire); }
  // GUI: copies the pending sweep (A to a, B to b) and clears the mark; false when none is pending.
  bool take(float* a, float* b);

 private:
  std::array<std::atomic<float>, kSweepLength> a_{};
  std::array<std::atomic<float>, kSweepLength> b_{};
  std::atomic<bool> pending_{false};
};

class ug_scope : public ug_module<ug_scope> {
 public:
  enum : int32_t {  // plug numbers
    PN_SIGNAL_A = 0,
    PN_SIGNAL_B = 1,
  };

  ug_scope();
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: a sweep begins at once.
  void open() override;

  // Engine start: where the display takes its sweeps from.
  const std::shared_ptr<scope_sweeps>& sweeps() const { return sweeps_; }
  // Samples a wait for a zero crossing lasts before it gives up: a third of a second.
  int32_t hold_off_length() const { return static_cast<int32_t>(get_sample_rate()) / 3; }

  // Render, as are the routines below; each passes the rest of its stretch to the next state.
  void process_capture(int32_t offset, int32_t count);
  // As capture while the display's last sweep is pending: the sweep is only counted off.
  void process_skip(int32_t offset, int32_t count);
  void process_wait_low(int32_t offset, int32_t count);
  void process_wait_high(int32_t offset, int32_t count);

 private:
  // Render.
  template <bool kCopy>
  void sweep(int32_t offset, int32_t count);
  void start_sweep();

  std::shared_ptr<scope_sweeps> sweeps_ = std::make_shared<scope_sweeps>();
  float* a_ = nullptr;
  float* b_ = nullptr;
  int32_t captured_ = 0;
  int32_t hold_off_ = 0;
};
