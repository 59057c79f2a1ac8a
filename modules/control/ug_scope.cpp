/*
 * Runs a small state machine in which the installed process routine is the state: capture or skip
 * a sweep, wait for A at or below zero, then wait for A above zero. A state that ends inside a
 * block hands the remaining samples straight to the next, so a sweep can start at any sample. Both
 * waits draw on one hold_off_ budget, refilled when a sweep completes.
 */
#include "modules/control/ug_scope.h"

#include <algorithm>

bool scope_sweeps::take(float* a, float* b) {
  if (!pending()) return false;
  // pending() read the mark with acquire, which pairs with the release in publish(), so these
  // relaxed loads see the whole sweep.
  for (int32_t i = 0; i < kSweepLength; ++i) {
    a[i] = a_[i].load(std::memory_order_relaxed);
    b[i] = b_[i].load(std::memory_order_relaxed);
  }
  // The copy is done before render may write the next sweep.
  pending_.store(false, std::memory_order_release);
  return true;
}

ug_scope::ug_scope() { SetFlags(UGF_NO_POLYPHONY, true); }

void ug_scope::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_SIGNAL_A, "Signal A").in().audio(&a_).value("0").flags(IO_NEVER_POLYPHONIC));
  rows.push_back(plug_row(PN_SIGNAL_B, "Signal B").in().audio(&b_).value("0").flags(IO_NEVER_POLYPHONIC));
}

void ug_scope::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
  captured_ = 0;
  set_process_routine(&ug_scope::process_capture);
}

// Render.
template <bool kCopy>
void ug_scope::sweep(int32_t offset, int32_t count) {
  // With 64-sample blocks a sweep takes 64 samples, then 38 of the next block; the other 26 go to
  // process_wait_low.
  const int32_t n = std::min(count, scope_sweeps::kSweepLength - captured_);
  if constexpr (kCopy) {
    scope_sweeps& to = *sweeps_;
    for (int32_t i = 0; i < n; ++i) to.write(captured_ + i, a_[offset + i], b_[offset + i]);
  }
  captured_ += n;
  if (captured_ < scope_sweeps::kSweepLength) return;
  if constexpr (kCopy) {
    sweeps_->publish();
    request_gui_update();
  }
  hold_off_ = hold_off_length();
  set_process_routine(&ug_scope::process_wait_low);
  if (count > n) process_wait_low(offset + n, count - n);
}

// Render.
void ug_scope::process_capture(int32_t offset, int32_t count) { sweep<true>(offset, count); }

// Render.
void ug_scope::process_skip(int32_t offset, int32_t count) { sweep<false>(offset, count); }

// Render.
void ug_scope::start_sweep() {
  captured_ = 0;
  // The mark is read once per sweep, so a sweep is copied whole or not at all, even if the display
  // takes the last one midway.
  if (sweeps_->pending()) set_process_routine(&ug_scope::process_skip);
  else set_process_routine(&ug_scope::process_capture);
}

// Render.
void ug_scope::process_wait_low(int32_t offset, int32_t count) {
  for (int32_t i = offset; i < offset + count; ++i) {
    if (a_[i] <= 0.0f) {
      captured_ = 0;
      set_process_routine(&ug_scope::process_wait_high);
      process_wait_high(i, offset + count - i);
      return;
    }
  }
  hold_off_ -= count;
  if (hold_off_ < 0) set_process_routine(&ug_scope::process_wait_high);
}

// Render.
void ug_scope::process_wait_high(int32_t offset, int32_t count) {
  for (int32_t i = offset; i < offset + count; ++i) {
    if (a_[i] > 0.0f) {
      start_sweep();
      (this->*get_process_routine())(i, offset + count - i);
      return;
    }
  }
  hold_off_ -= count;
  // The wait ran out: only the routine changes here, so the sweep's first sample is that of the
  // next call.
  if (hold_off_ < 0) start_sweep();
}
