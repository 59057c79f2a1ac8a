/*
 * Runs one working routine, process_scan(), which moves the input levels on at each sample and
 * calls update_output() where one changes; that asks the derived class's combine() for the result.
 * on_plug_state_change() computes no output: it records the input's state and reinstalls the scan,
 * which finds the change itself. The highest recorded state decides whether the countdown to sleep
 * may run.
 */
#include "modules/control/ug_logic_gate.h"

#include <algorithm>

#include "modules/control/logic_level.h"

ug_logic_gate::ug_logic_gate() { set_process_routine(&ug_logic_gate::process_scan); }

void ug_logic_gate::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_OUTPUT, "Output").out().audio(&output_));
  rows.push_back(plug_row("Input").in().audio().flags(IO_POLYPHONIC_INPUT | IO_AUTODUPLICATE | IO_TEMPLATE));
}

void ug_logic_gate::allocate_sample_blocks() {
  ug_base::allocate_sample_blocks();
  input_count_ = get_num_audio_inputs();
  levels_ = std::make_unique<bool[]>(input_count_);
  states_ = std::make_unique<int32_t[]>(input_count_);
  cursors_ = std::make_unique<const float*[]>(input_count_);
}

void ug_logic_gate::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
}

bool ug_logic_gate::has_polyphony_input() {
  for (int32_t i = PN_FIRST_INPUT; i < plug_count(); ++i)
    if (get_plug(i)->flags & PF_FROM_NOTE_SOURCE) return true;
  return false;
}

// Render.
void ug_logic_gate::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const int32_t input = c->to->GetIndex() - PN_FIRST_INPUT;
  if (input < 0 || input >= input_count_) return;
  for (int32_t i = 0; i < input_count_; ++i)
    if (states_[i] == ST_ONE_OFF) states_[i] = ST_STOP;  // its single change is over
  states_[input] = state;
  // The range check above guarantees at least one input here, so max_element has an element to
  // return.
  highest_state_ = *std::max_element(states_.get(), states_.get() + input_count_);
  set_process_routine(&ug_logic_gate::process_scan);
}

// Render.
bool ug_logic_gate::update_output(uint32_t t) {
  const float value = combine() ? kLogicHigh : kLogicLow;
  // A level can change without changing the result, as when a second input of an OR goes on; no
  // state change is sent then.
  if (value == output_value_) return false;
  output_value_ = value;
  set_output_state(t, get_plug(PN_OUTPUT), ST_ONE_OFF);
  reset_sleep_countdown();
  set_process_routine(&ug_logic_gate::process_scan);
  return true;
}

// Render.
void ug_logic_gate::process_scan(int32_t start, int32_t count) {
  for (int32_t i = 0; i < input_count_; ++i) cursors_[i] = get_input_data(i);
  const int32_t end = start + count;
  // Samples written since the output last changed; the block must hold the new value everywhere
  // before the gate may sleep.
  int32_t settled_from = start;
  for (int32_t s = start; s < end; ++s) {
    bool changed = false;
    // The call stands on the right of |=, so each input's level moves on; a short-circuiting ||
    // would skip the inputs after the first change.
    for (int32_t i = 0; i < input_count_; ++i) changed |= logic_level_with_hysteresis(cursors_[i][s], levels_[i]);
    if (changed && update_output(clock_ + static_cast<uint32_t>(s - start))) settled_from = s;
    output_[s] = output_value_;
  }
  if (highest_state_ >= ST_RUN) return;
  // With 64 samples from 0 and a flip at 20, only the 44 samples from the flip on count towards
  // the countdown that update_output() restarted.
  samples_before_sleep -= end - settled_from;
  if (samples_before_sleep <= 0) set_process_routine(&ug_logic_gate::process_sleep);
}
