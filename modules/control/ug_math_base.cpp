/*
 * Chooses a processing routine from the states of the two inputs and leaves the arithmetic to the
 * derived class. A streaming result uses one of the three virtual routines directly; a static one
 * goes through process_once(), process_hold() and then sleep. Each state change chooses afresh.
 */
#include "modules/control/ug_math_base.h"

#include <algorithm>

void ug_math_base::list_plugs(std::vector<InterfaceObject>& rows, const std::string& help, int32_t flags1,
                              int32_t flags2) {
  rows.push_back(plug_row(PN_INPUT1, "Input 1").in().audio(&input1_).value("8").flags(flags1).help(help));
  rows.push_back(plug_row(PN_INPUT2, "Input 2").in().audio(&input2_).value("8").flags(flags2));
  rows.push_back(plug_row(PN_OUTPUT, "Output").out().audio(&output_).value("0"));
}

void ug_math_base::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
}

bool ug_math_base::has_polyphony_input() {
  return (get_plug(PN_INPUT1)->flags & PF_FROM_NOTE_SOURCE) && (get_plug(PN_INPUT2)->flags & PF_FROM_NOTE_SOURCE);
}

// Render.
void ug_math_base::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const UPlug* const in1 = get_plug(PN_INPUT1);
  const UPlug* const in2 = get_plug(PN_INPUT2);
  int32_t d = std::max(in1->state, in2->state);
  // Overrides the streaming state of the other input: 0 V times a moving signal is still a static
  // 0, so one computed sample is enough.
  if (zero_shortcut_ && in1->state < ST_RUN && in1->GetSample() == 0.0f) d = ST_ONE_OFF;
  if (zero_shortcut_ && in2->state < ST_RUN && in2->GetSample() == 0.0f) d = ST_ONE_OFF;
  if (d < ST_RUN) {
    set_process_routine(&ug_math_base::process_once);
    reset_sleep_countdown();
  } else if (in1->state < ST_RUN) {
    set_process_routine(&ug_math_base::process_first_static);
  } else if (in2->state < ST_RUN) {
    set_process_routine(&ug_math_base::process_second_static);
  } else {
    set_process_routine(&ug_math_base::process_both);
  }
  get_plug(PN_OUTPUT)->SetState(time, d);
}

// Render.
void ug_math_base::process_once(int32_t start, int32_t count) {
  if (count <= 0) return;
  // One sample is enough for any pairing, since both inputs are read at start; a static 0 on
  // either side gives 0 in a product.
  process_second_static(start, 1);
  held_ = output_[start];
  // Installed before the call below, because process_hold() may itself switch to sleep and that
  // choice must stand.
  set_process_routine(&ug_math_base::process_hold);
  process_hold(start + 1, count - 1);
}

// Render.
void ug_math_base::process_hold(int32_t start, int32_t count) {
  std::fill_n(output_ + start, count, held_);
  samples_before_sleep -= count;
  if (samples_before_sleep <= 0) set_process_routine(&ug_math_base::process_sleep);
}
