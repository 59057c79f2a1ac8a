/*
 * Sums the input in a process routine and turns the sum into an average in report(), an event that
 * schedules its own successor. on_plug_state_change restarts the chain after a sleep, and
 * measuring_ tells whether a report is still pending, so that only one chain runs. sum_ and
 * summed_ must be cleared together, as the average is their quotient.
 */
#include "modules/control/ug_volt_meter.h"

ug_volt_meter::ug_volt_meter() {
  SetFlags(UGF_NO_POLYPHONY, true);
  select_accumulator();
}

void ug_volt_meter::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_SIGNAL_IN, "Signal in")
                     .in()
                     .audio(&signal_in_)
                     .value("0")
                     .flags(IO_NEVER_POLYPHONIC)
                     .help("Input signal"));
  rows.push_back(plug_row(PN_MODE, "Mode")
                     .parameter()
                     .choice(&mode)
                     .value("0")
                     .list("DC,AC RMS")
                     .help("Choose between DC Average Voltage, or AC RMS Voltage Readout"));
  rows.push_back(plug_row(PN_UPDATE_RATE, "Update Rate")
                     .parameter()
                     .choice(&update_rate)
                     .value("0")
                     .list("Regular, Fast")
                     .help("Chooses how often the display is updated"));
}

int32_t ug_volt_meter::period() const {
  // At 44100 Hz this gives 22050 samples for Regular and 8820 for Fast; a value other than 1
  // counts as Regular.
  return static_cast<int32_t>(get_sample_rate() / (update_rate == 1 ? 5.0f : 2.0f));
}

void ug_volt_meter::select_accumulator() {
  accumulate_ = mode == 1 ? static_cast<process_routine>(&ug_volt_meter::accumulate_squares)
                          : static_cast<process_routine>(&ug_volt_meter::accumulate_dc);
}

void ug_volt_meter::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
  select_accumulator();
  set_process_routine(accumulate_);
  // With no samples summed yet the first report is 0, which differs from this -1 and so makes the
  // panel refresh. Relaxed order is enough because the report is one word and publishes no other
  // data.
  shown_->store({-1.0f, mode}, std::memory_order_relaxed);
  sum_ = 0.0f;
  summed_ = 0;
  stop_ = false;
  measuring_ = true;
  // After the inputs' own state changes that ug_base::open queued at the same time.
  schedule_report(0);
}

// Render.
void ug_volt_meter::schedule_report(int32_t after) {
  run_at(GetClock() + static_cast<uint32_t>(after), &ug_volt_meter::report);
}

// Render.
void ug_volt_meter::accumulate_dc(int32_t offset, int32_t count) {
  float sum = sum_;
  for (int32_t i = offset; i < offset + count; ++i) sum += signal_in_[i];
  sum_ = sum;
  summed_ += count;
}

// Render.
void ug_volt_meter::accumulate_squares(int32_t offset, int32_t count) {
  float sum = sum_;
  for (int32_t i = offset; i < offset + count; ++i) sum += signal_in_[i] * signal_in_[i];
  sum_ = sum;
  summed_ += count;
}

// Render. The average is over the samples summed, so the shorter period after a wake reads the
// same level as a full one.
void ug_volt_meter::report() {
  const volt_report now{summed_ > 0 ? sum_ / static_cast<float>(summed_) : 0.0f, mode};
  if (!(now == shown_->load(std::memory_order_relaxed))) {
    shown_->store(now, std::memory_order_relaxed);
    request_gui_update();
  }
  if (stop_) {
    measuring_ = false;
    set_process_routine(&ug_base::process_sleep);
  } else {
    set_process_routine(accumulate_);
    sum_ = 0.0f;
    summed_ = 0;
    schedule_report(period());
  }
  // Tested after stop_ has been used above, so an input found static here still gets a whole
  // period of its settled level before the next report puts the module to sleep.
  if (get_plug(PN_SIGNAL_IN)->state != ST_RUN) stop_ = true;
}

// Render.
void ug_volt_meter::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  wake();
  if (c->to->GetIndex() == PN_MODE) {
    select_accumulator();
    // The period so far summed the other mode's numbers: the report covers the new mode only.
    sum_ = 0.0f;
    summed_ = 0;
  } else if (state == ST_STOP) {
    // A stop needs no restart: if a report is pending, it finds the input no longer running and
    // winds the measurement down.
    return;
  }
  set_process_routine(accumulate_);
  // While a report is pending it simply carries on; scheduling another would start a second chain
  // that clears the sums in the middle of the first one's period. After a sleep the first reading
  // comes after a fifth of a second at either rate, 8820 samples at 44100 Hz.
  if (!measuring_) {
    sum_ = 0.0f;
    summed_ = 0;
    measuring_ = true;
    schedule_report(static_cast<int32_t>(get_sample_rate() * 0.2f));
  }
  stop_ = false;
}
