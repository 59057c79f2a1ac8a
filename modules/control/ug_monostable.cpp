#include "modules/control/ug_monostable.h"

#include "modules/control/logic_level.h"

namespace {
// Longer pulses would reach past half the sample clock's range, where its times wrap.
constexpr float kLongestPulse = 2147483520.0f;  // the largest float below 2^31
}  // namespace

ug_monostable::ug_monostable() { set_process_routine(&ug_monostable::process_scan); }

void ug_monostable::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_SIGNAL_IN, "Signal in").in().audio(&input_).value("0").flags(IO_POLYPHONIC_INPUT));
  rows.push_back(plug_row(PN_PULSE_LENGTH, "Pulse Length")
                     .in()
                     .audio()
                     .value("0.1")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("10 Volt = 1 Second"));
  rows.push_back(plug_row(PN_SIGNAL_OUT, "Signal Out").out().audio(&output_));
}

void ug_monostable::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
}

// Render.
void ug_monostable::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  wake();
  if (c->to->GetIndex() != PN_SIGNAL_IN) return;
  input_state_ = state;
  if (state == ST_RUN) {
    set_process_routine(&ug_monostable::process_scan);
    reset_sleep_countdown();
  } else {
    check_trigger(get_plug(PN_SIGNAL_IN)->GetSample());
  }
}

// Render.
void ug_monostable::check_trigger(float sample) {
  if (!logic_level_with_hysteresis(sample, level_) || !level_ || output_value_ != 0.0f) return;
  output_value_ = kLogicHigh;
  set_process_routine(&ug_monostable::process_scan);
  reset_sleep_countdown();
  set_output_state(clock_, get_plug(PN_SIGNAL_OUT), ST_ONE_OFF);
  float length = get_plug(PN_PULSE_LENGTH)->GetSample() * get_sample_rate();
  if (!(length > 1.0f)) length = 1.0f;
  if (length > kLongestPulse) length = kLongestPulse;
  pulse_end_ = clock_ + static_cast<uint32_t>(length);
  if (length > static_cast<float>(GetMaster()->GetBlockSize())) run_at(pulse_end_, &ug_monostable::end_pulse);
}

// Render.
void ug_monostable::end_pulse() {
  // The scan ends a pulse on time by itself; the queued call then finds nothing to end.
  if (output_value_ == 0.0f) return;
  pulse_end_ = kNoPulse;
  output_value_ = kLogicLow;
  set_process_routine(&ug_monostable::process_scan);
  reset_sleep_countdown();
  set_output_state(clock_, get_plug(PN_SIGNAL_OUT), ST_ONE_OFF);
}

// Render.
int32_t ug_monostable::scan_segment(const float* input, float* output, int32_t n) {
  int32_t done = 0;
  while (done < n && !logic_level_changes(input[done], level_)) output[done++] = output_value_;
  clock_ += static_cast<uint32_t>(done);
  // Samples after the last change count towards sleep, so that the whole block holds the
  // output's value before the module leaves the run list.
  if (input_state_ < ST_RUN) samples_before_sleep -= done;
  if (done < n) check_trigger(input[done]);
  return done;
}

// Render.
void ug_monostable::process_scan(int32_t start, int32_t count) {
  const uint32_t entry_clock = clock_;
  int32_t at = start;
  const int32_t end = start + count;
  while (at < end) {
    int32_t run = end - at;
    if (output_value_ != 0.0f) {
      // A clock that passed the end (a voice resumed later) ends the pulse at once.
      const int32_t left = static_cast<int32_t>(pulse_end_ - clock_);
      if (left < run) run = left > 0 ? left : 0;
    }
    const int32_t done = scan_segment(input_ + at, output_ + at, run);
    at += done;
    if (output_value_ != 0.0f && static_cast<int32_t>(pulse_end_ - clock_) <= 0) end_pulse();
  }
  // The engine moves the clock on after the routine returns.
  clock_ = entry_clock;
  if (input_state_ < ST_RUN && samples_before_sleep <= 0) set_process_routine(&ug_monostable::process_sleep);
}
