/*
 * Runs the derived module's process_span for as long as the output needs new samples. A state
 * change on the input selects streaming or settling, and settling hands over to sleep when its
 * countdown ends.
 */
#include "modules/control/ug_generic_1_1.h"

void ug_generic_1_1::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_SIGNAL_IN, "Signal in").in().audio(&input_).value("0").flags(IO_POLYPHONIC_INPUT));
  rows.push_back(plug_row(PN_SIGNAL_OUT, "Signal Out").out().audio(&output_));
}

void ug_generic_1_1::open() {
  set_process_routine(&ug_generic_1_1::process_streaming);
  feed_unwired_audio_inputs();
  ug_base::open();
}

// Render.
void ug_generic_1_1::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  wake();
  set_output_state(time, get_plug(PN_SIGNAL_OUT), state);
  if (state == ST_RUN) {
    set_process_routine(&ug_generic_1_1::process_streaming);
  } else {
    // The whole output block must hold the transfer of the now static input before it sleeps.
    reset_sleep_countdown();
    set_process_routine(&ug_generic_1_1::process_settling);
  }
}

// Render.
void ug_generic_1_1::process_streaming(int32_t start, int32_t count) { process_span(start, count); }

// Render.
void ug_generic_1_1::process_settling(int32_t start, int32_t count) {
  // The samples are written before they are counted, so the stretch that ends the countdown still
  // reaches the output before the module sleeps.
  process_span(start, count);
  samples_before_sleep -= count;
  if (samples_before_sleep <= 0) set_process_routine(&ug_generic_1_1::process_sleep);
}
