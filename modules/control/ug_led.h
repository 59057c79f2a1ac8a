// "LED Indicator": lights while "Signal in" exceeds "Threshold" and reports its state six times a
// second to its panel LED, asking for a display refresh only when the state changed. An input that
// stops streaming gets one more report, then the module sleeps until the input changes again. It
// is also the base of "Peak Meter", which swaps the threshold detector for a peak follower. Its
// container owns it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ug_base.h"

class ug_led : public ug_module<ug_led> {
 public:
  enum : int32_t {  // plug numbers
    PN_SIGNAL_IN = 0,
    PN_THRESHOLD = 1,
    PN_APPEARANCE = 2,
  };

  ug_led();
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: the first report comes at once.
  void open() override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Engine start: the last reported level, which the panel reads on the GUI thread; shared so
  // that it outlives the twin.
  const std::shared_ptr<std::atomic<float>>& shown_level() const { return shown_; }
  // Samples between reports: a sixth of a second.
  int32_t period() const { return period_; }

  // Render: the process routine while measuring; lights the LED at the first sample above the
  // threshold and rests for the rest of the window.
  void detect_threshold(int32_t offset, int32_t count);

  int16_t response = 0;  // a peak meter's "Response": 0 Decibel, 1 Linear

 protected:
  using report_routine = void (ug_led::*)();

  // Render: the report that runs every period.
  void report() { (this->*report_)(); }
  // Render.
  void led_report();
  // Render: hands a new level to the panel; an unchanged one costs no refresh.
  void show(float level);
  float shown() const { return shown_->load(std::memory_order_relaxed); }
  // Render.
  void schedule_report();

  std::shared_ptr<std::atomic<float>> shown_ = std::make_shared<std::atomic<float>>(0.0f);
  int16_t kind_ = 0;  // 0 LED, 1 peak meter
  float* signal_in_ = nullptr;
  bool stop_ = false;  // the input was static at the last report: the next report is the last
  bool measuring_ = false;
  float level_ = 0.0f;
  process_routine detector_;
  report_routine report_;
  int32_t period_ = 0;
  float* threshold_ = nullptr;
};
