/*
 * Copies the buffer of the chosen routed input to the single output. input_states_ keeps the last
 * state reported for the routed inputs, selected or not, so that a later switch knows whether its
 * new source is running. State changes update the selection or that record, send a state to the
 * output when the selected input is concerned, then let choose_routine pick copying, a static copy
 * that ends in sleep, or sleep.
 */
#include "modules/sound/switch2.h"

#include <algorithm>

void ug_switch2::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(
      plug_row(PN_CHOICE, "Choice")
          .in()
          .choice(&choice)
          .value("0")
          .list("1,2,3")
          .help("Chooses which output to route the input signal to.  Connect to a 'List Entry' module."));
  rows.push_back(plug_row(PN_OUTPUT, "Output").out().audio().value(""));
  rows.push_back(plug_row(PN_SPARE_INPUT, "Spare Input")
                     .in()
                     .audio()
                     .value("")
                     .flags(IO_NEVER_POLYPHONIC | IO_RENAMEABLE | IO_AUTODUPLICATE | IO_TEMPLATE));
}

void ug_switch2::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
  output_ = get_plug(PN_OUTPUT)->GetSamplePointer();
  input_states_.assign(static_cast<size_t>(get_num_audio_inputs()), ST_STOP);
  // Without a routed input there is nothing to copy from until a state change chooses a routine.
  if (get_num_audio_inputs() == 0) set_process_routine(&ug_switch2::process_sleep);
  // Comes after the state list is sized, since select_input indexes it.
  select_input();
}

// Render.
void ug_switch2::select_input() {
  const int32_t n = get_num_audio_inputs();
  if (n == 0) return;
  // With two routed inputs a choice of 5 becomes 1. Later state changes are compared with this
  // clamped value, not with choice.
  effective_choice = static_cast<int16_t>(std::clamp<int32_t>(choice, 0, n - 1));
  selected_ = get_plug(PN_FIRST_ROUTED + effective_choice)->GetSamplePointer();
  // At least a one-off: a new selection always reaches the modules behind.
  const int32_t state = std::max<int32_t>(input_states_[effective_choice], ST_ONE_OFF);
  set_output_state(GetClock(), get_plug(PN_OUTPUT), state);
}

// Render.
void ug_switch2::choose_routine() {
  if (get_num_audio_inputs() == 0) {
    set_process_routine(&ug_switch2::process_sleep);
  } else if (input_states_[effective_choice] == ST_RUN) {
    set_process_routine(&ug_switch2::process_copy);
  } else {
    reset_sleep_countdown();
    set_process_routine(&ug_switch2::process_static);
  }
}

// Render.
void ug_switch2::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const int32_t plug = c->to->GetIndex();
  if (plug == PN_CHOICE) {
    if (get_num_audio_inputs() > 0) select_input();
    // Has to follow select_input: the routine depends on the state stored under the new
    // effective_choice.
    choose_routine();
    return;
  }
  const int32_t routed = plug - PN_FIRST_ROUTED;
  if (routed < 0 || routed >= static_cast<int32_t>(input_states_.size())) return;
  input_states_[routed] = state;
  // For an input that is not selected the state is only recorded; the output and the routine stay
  // as they are.
  if (routed != effective_choice) return;
  set_output_state(GetClock(), get_plug(PN_OUTPUT), state);
  choose_routine();
}

// Render.
void ug_switch2::process_copy(int32_t offset, int32_t count) {
  std::copy(selected_ + offset, selected_ + offset + count, output_ + offset);
}

// Render.
void ug_switch2::process_static(int32_t offset, int32_t count) {
  process_copy(offset, count);
  samples_before_sleep -= count;
  // The static input has been copied through the whole countdown by now, so rendering can stop
  // until a state change picks a routine again.
  if (samples_before_sleep <= 0) set_process_routine(&ug_switch2::process_sleep);
}
