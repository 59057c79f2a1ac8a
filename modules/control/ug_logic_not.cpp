#include "modules/control/ug_logic_not.h"

#include "modules/control/logic_level.h"

// Render.
void ug_logic_not::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  wake();
  input_state_ = state;
  if (state == ST_RUN) {
    set_process_routine(&ug_logic_not::process_streaming);
    reset_sleep_countdown();
  } else {
    update_output(get_plug(PN_SIGNAL_IN)->GetSample());
  }
}

// Render.
bool ug_logic_not::update_output(float sample) {
  if (!logic_level_with_hysteresis(sample, level_)) return false;
  output_value_ = level_ ? kLogicLow : kLogicHigh;
  set_process_routine(&ug_logic_not::process_streaming);
  reset_sleep_countdown();
  set_output_state(clock_, get_plug(PN_SIGNAL_OUT), ST_ONE_OFF);
  return true;
}

// Render.
void ug_logic_not::process_span(int32_t start, int32_t count) {
  const float* const in = input_;
  float* const out = output_;
  const uint32_t entry_clock = clock_;
  const int32_t end = start + count;
  // The block must hold the value of the last flip everywhere before the gate may sleep.
  int32_t settled_from = start;
  for (int32_t s = start; s < end; ++s) {
    if (logic_level_changes(in[s], level_)) {
      clock_ = entry_clock + static_cast<uint32_t>(s - start);
      if (update_output(in[s])) settled_from = s;
    }
    out[s] = output_value_;
  }
  // The engine moves the clock on after the routine returns.
  clock_ = entry_clock;
  if (input_state_ >= ST_RUN) return;
  samples_before_sleep -= end - settled_from;
  if (samples_before_sleep <= 0) set_process_routine(&ug_logic_not::process_sleep);
}
