/*
 * Splits time into windows of a sixth of a second, each ended by a report. The detector lights the
 * LED at the first sample above the threshold and then rests; the report shows the window's level
 * and starts the next window. Once the input is static, one more window is measured before the
 * module sleeps.
 */
#include "modules/control/ug_led.h"

ug_led::ug_led()
    : detector_(static_cast<process_routine>(&ug_led::detect_threshold)), report_(&ug_led::led_report) {
  SetFlags(UGF_NO_POLYPHONY, true);
}

void ug_led::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_SIGNAL_IN, "Signal in")
                     .in()
                     .audio(&signal_in_)
                     .value("0")
                     .flags(IO_NEVER_POLYPHONIC)
                     .help("Input signal"));
  rows.push_back(plug_row(PN_THRESHOLD, "Threshold")
                     .in()
                     .audio(&threshold_)
                     .value("3.333")
                     .list("100, 0, 10, 0")
                     .flags(IO_NEVER_POLYPHONIC)
                     .help("Voltage where light switches on"));
  // The appearance is chosen on the panel; the module never reads it.
  rows.push_back(plug_row(PN_APPEARANCE, "Appearance")
                     .parameter()
                     .choice()
                     .value("0")
                     .list("LED")
                     .help("Not currently Used"));
}

void ug_led::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
  if (kind_ != 0) threshold_ = nullptr;
  period_ = static_cast<int32_t>(get_sample_rate()) / 6;
  // Neither level the LED shows is -1, so the first report always reaches the panel.
  shown_->store(-1.0f, std::memory_order_relaxed);
  level_ = 0.0f;
  stop_ = false;
  set_process_routine(detector_);
  // Set before any queued state change is handled, so that on_plug_state_change does not start a
  // second chain of reports.
  measuring_ = true;
  // After the input's own state changes that ug_base::open queued at the same time.
  run_at(GetClock(), &ug_led::report);
}

// Render.
void ug_led::show(float level) {
  if (shown() == level) return;
  shown_->store(level, std::memory_order_relaxed);
  request_gui_update();
}

// Render.
void ug_led::schedule_report() { run_at(GetClock() + static_cast<uint32_t>(period_), &ug_led::report); }

// Render.
void ug_led::detect_threshold(int32_t offset, int32_t count) {
  for (int32_t i = offset; i < offset + count; ++i) {
    if (signal_in_[i] > threshold_[i]) {
      level_ = 100.0f;
      set_process_routine(&ug_base::process_nothing);
      // Lighting does not wait for the report, but going dark does: the LED stays lit until a
      // whole window has passed without a crossing.
      show(100.0f);
      return;
    }
  }
}

// Render.
void ug_led::led_report() {
  show(level_);
  if (stop_) {
    measuring_ = false;
    set_process_routine(&ug_base::process_sleep);
  } else {
    set_process_routine(detector_);
    level_ = 0.0f;
    schedule_report();
  }
  // Tested after the branch above, so a newly static input still gets a full window.
  if (get_plug(PN_SIGNAL_IN)->state != ST_RUN) stop_ = true;
}

// Render.
void ug_led::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  wake();
  if (c->to->GetIndex() != PN_SIGNAL_IN || state == ST_STOP) return;
  set_process_routine(detector_);
  // While measuring, a report is already pending, and another would double the rate.
  if (!measuring_) {
    level_ = 0.0f;
    measuring_ = true;
    schedule_report();
  }
  stop_ = false;
}
