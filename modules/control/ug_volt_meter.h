// "Volt Meter": averages "Signal in" (DC) or its square (AC RMS) over half a second ("Regular") or
// a fifth of one ("Fast") and reports the average to its panel read-out, asking for a display
// refresh only when it changed; the panel takes the square root and shows volts. An input that
// stops streaming gets one more report, then the module sleeps until a plug changes again. Its
// container owns it.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ug_base.h"

// One report of the meter: the average and the mode it was taken in, handed to the panel in one
// piece, so that the panel never reads one mode's average as the other's.
struct volt_report {
  float average = 0.0f;
  int32_t mode = 0;  // 0 DC; 1 AC RMS, an average of squares
  friend bool operator==(const volt_report&, const volt_report&) = default;
};

// The report as one 64-bit word: an atomic of the struct itself is lock-free too, but some
// compilers then call the atomic library instead of using the word's own instructions.
class volt_report_slot {
 public:
  void store(volt_report report, std::memory_order order = std::memory_order_seq_cst) {
    word_.store(std::bit_cast<uint64_t>(report), order);
  }
  volt_report load(std::memory_order order = std::memory_order_seq_cst) const {
    return std::bit_cast<volt_report>(word_.load(order));
  }

 private:
  std::atomic<uint64_t> word_{std::bit_cast<uint64_t>(volt_report{})};
};
static_assert(std::atomic<uint64_t>::is_always_lock_free && sizeof(volt_report) == sizeof(uint64_t));

class ug_volt_meter : public ug_module<ug_volt_meter> {
 public:
  enum : int32_t {  // plug numbers
    PN_SIGNAL_IN = 0,
    PN_MODE = 1,
    PN_UPDATE_RATE = 2,
  };

  ug_volt_meter();
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: the first report comes at once.
  void open() override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Engine start: the last report, which the panel reads on the GUI thread; shared so that it
  // outlives the twin.
  const std::shared_ptr<volt_report_slot>& shown_report() const { return shown_; }
  // Samples between reports for the current "Update Rate".
  int32_t period() const;

  // Render: the process routines while measuring.
  void accumulate_dc(int32_t offset, int32_t count);
  void accumulate_squares(int32_t offset, int32_t count);

  int16_t mode = 0;         // 0 DC, 1 AC RMS
  int16_t update_rate = 0;  // 0 Regular, 1 Fast

 private:
  // Render.
  void report();
  void select_accumulator();
  void schedule_report(int32_t after);

  std::shared_ptr<volt_report_slot> shown_ = std::make_shared<volt_report_slot>();
  bool stop_ = false;  // the input was static at the last report: the next report is the last
  bool measuring_ = false;
  float sum_ = 0.0f;
  // Samples in sum_: a full period but for the shorter first one after a wake.
  int32_t summed_ = 0;
  process_routine accumulate_ = nullptr;
  float* signal_in_ = nullptr;
};
