/*
 * Copies one input buffer into the buffer of the routed output picked by the clamped choice, and
 * zeroes the buffer it leaves. A state change first updates the selection or the stored input
 * state, then picks the routine: plain copy, clearing copy, a static copy that counts down to
 * sleep, or sleep when nothing is routed. The routines work from the buffer pointers and countdown
 * that select_output sets.
 */
#include "modules/sound/switch.h"

#include <algorithm>

void ug_switch::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(
      plug_row(PN_CHOICE, "Choice")
          .in()
          .choice(&choice)
          .value("0")
          .list("1,2,3")
          .help("Chooses which output to route the input signal to.  Connect to a 'List Entry' module."));
  rows.push_back(plug_row(PN_INPUT, "Input").in().audio().value("0").flags(IO_NEVER_POLYPHONIC));
  rows.push_back(plug_row(PN_SPARE_OUTPUT, "Spare Output")
                     .out()
                     .audio()
                     .value("")
                     .flags(IO_RENAMEABLE | IO_AUTODUPLICATE | IO_TEMPLATE));
}

void ug_switch::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
  input_ = get_plug(PN_INPUT)->GetSamplePointer();
  // Without a routed output there is nothing to copy to until a state change chooses a routine.
  if (get_num_audio_outputs() == 0) set_process_routine(&ug_switch::process_sleep);
  select_output();
}

// Render.
void ug_switch::select_output() {
  const int32_t n = get_num_audio_outputs();
  if (n == 0) return;
  const uint32_t now = GetClock();
  // The first selection leaves no output behind, so no buffer is queued for clearing.
  if (selected_output) {
    previous_buffer_ = selected_buffer_;
    clear_countdown_ = GetMaster()->GetBlockSize();
    set_output_state(now, selected_output, ST_ONE_OFF);
  }
  // With three routed outputs a choice of 7 is clamped to index 2, which is plug 4.
  const int32_t index = std::clamp<int32_t>(choice, 0, n - 1);
  selected_output = get_plug(PN_FIRST_ROUTED + index);
  selected_buffer_ = selected_output->GetSamplePointer();
  set_output_state(now, selected_output, input_state_);
}

// Render.
void ug_switch::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const int32_t plug = c->to->GetIndex();
  if (plug == PN_CHOICE) {
    select_output();
  } else if (plug == PN_INPUT) {
    input_state_ = state;
    if (selected_output) set_output_state(GetClock(), selected_output, state);
  }
  if (get_num_audio_outputs() == 0) {
    set_process_routine(&ug_switch::process_sleep);
  } else if (input_state_ == ST_RUN) {
    if (previous_buffer_) set_process_routine(&ug_switch::process_copy_clearing);
    else set_process_routine(&ug_switch::process_copy);
  } else {
    reset_sleep_countdown();
    set_process_routine(&ug_switch::process_static);
  }
}

// Render.
void ug_switch::process_copy(int32_t offset, int32_t count) {
  std::copy(input_ + offset, input_ + offset + count, selected_buffer_ + offset);
}

// Render.
void ug_switch::process_copy_clearing(int32_t offset, int32_t count) {
  if (previous_buffer_) {
    // The zeros go in before the copy: when the same output is selected again, both pointers name
    // one buffer and the input must win.
    std::fill(previous_buffer_ + offset, previous_buffer_ + offset + count, 0.0f);
    clear_countdown_ -= count;
    // Strictly below 0, so that a clear begun inside a block still covers the whole buffer: with
    // blocks of 96 and a start at 40, 56 samples leave 40, and the next 96 bring it to -56.
    if (clear_countdown_ < 0) {
      previous_buffer_ = nullptr;
      // When process_static made the call its routine has to stay, or the countdown to sleep would
      // stop.
      if (get_process_routine() == static_cast<process_routine>(&ug_switch::process_copy_clearing))
        set_process_routine(&ug_switch::process_copy);
    }
  }
  process_copy(offset, count);
}

// Render.
void ug_switch::process_static(int32_t offset, int32_t count) {
  process_copy_clearing(offset, count);
  samples_before_sleep -= count;
  if (samples_before_sleep <= 0) set_process_routine(&ug_switch::process_sleep);
}
