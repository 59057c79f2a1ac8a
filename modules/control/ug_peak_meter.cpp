#include "modules/control/ug_peak_meter.h"

#include <algorithm>
#include <cmath>

ug_peak_meter::ug_peak_meter() {
  kind_ = 1;
  detector_ = static_cast<process_routine>(&ug_peak_meter::follow_peak);
  report_ = static_cast<report_routine>(&ug_peak_meter::peak_report);
}

void ug_peak_meter::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_SIGNAL_IN, "Signal in")
                     .in()
                     .audio(&signal_in_)
                     .value("0")
                     .flags(IO_NEVER_POLYPHONIC)
                     .help("Input signal"));
  rows.push_back(plug_row(PN_RESPONSE, "Response").in().choice(&response).value("0").list("Decibel, Linear"));
}

// Render. Negative peaks do not count.
void ug_peak_meter::follow_peak(int32_t offset, int32_t count) {
  float level = level_;
  for (int32_t i = offset; i < offset + count; ++i) level = std::max(level, signal_in_[i]);
  level_ = level;
}

// Render.
void ug_peak_meter::peak_report() {
  // An infinite peak (a broken patch) counts as none: a reading at infinity would never fall.
  const float x = std::isfinite(level_) ? level_ : 0.0f;
  const float s = shown();
  const float target = response == 0 ? 10.0f * 2.25f * std::log10(std::max(2.0f * x, 1e-12f)) + 90.0f : 100.0f * x;
  // Up at once, down by at most 20 a report.
  const float step = std::max(target - s, -20.0f);
  if (step != 0.0f) show(s + step);
  // The next window starts from the input's current value, but as the follower does, from no
  // less than 0: a negative (or NaN) value would otherwise read below silence in Linear mode.
  const float now = std::max(0.0f, get_plug(PN_SIGNAL_IN)->GetSample());
  if (level_ != now || step != 0.0f || get_plug(PN_SIGNAL_IN)->state == ST_RUN) {
    schedule_report();
    level_ = now;
  } else {
    // Settled on a static input: nothing to follow until a plug changes.
    measuring_ = false;
    set_process_routine(&ug_base::process_sleep);
  }
}

// Render.
void ug_peak_meter::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  if (c->to->GetIndex() != PN_RESPONSE) {
    ug_led::on_plug_state_change(time, c, state);
    return;
  }
  wake();
  set_process_routine(detector_);
  if (!measuring_) {
    // The window starts from the input's value, so that a static input reads as before.
    level_ = std::max(0.0f, get_plug(PN_SIGNAL_IN)->GetSample());
    measuring_ = true;
    schedule_report();
  }
  stop_ = false;
}
