/*
 * Limits each sample of a signal between two voltages that may themselves be signals. A state
 * change on an input picks the routine: per-sample clipping while at least one input streams,
 * otherwise a constant fill that counts down to sleep. The output takes the same combined state,
 * so modules downstream know whether it moves.
 */
#include "modules/sound/clipper.h"

#include <algorithm>

void ug_clipper::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(
      plug_row(PN_SIGNAL_IN, "Signal In").in().audio(&signal_in_).value("0").flags(IO_POLYPHONIC_INPUT));
  rows.push_back(plug_row(PN_HI_LIMIT, "Hi Limit")
                     .in()
                     .audio(&hi_limit_)
                     .value("5")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Clips any input signal above this voltage"));
  rows.push_back(plug_row(PN_LO_LIMIT, "Lo Limit")
                     .in()
                     .audio(&lo_limit_)
                     .value("-2")
                     .list("-100, 0, 0, -10")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Clips any input signal below this voltage"));
  rows.push_back(plug_row(PN_SIGNAL_OUT, "Signal Out").out().audio(&signal_out_).value(""));
}

void ug_clipper::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
  // Per-sample clipping suits static inputs too, so it serves until the first state change picks a
  // routine.
  set_process_routine(&ug_clipper::process_streaming);
}

// Render.
void ug_clipper::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  // The highest of the three states wins, so a moving limit alone keeps the output streaming.
  const int32_t s =
      std::max({get_plug(PN_SIGNAL_IN)->state, get_plug(PN_HI_LIMIT)->state, get_plug(PN_LO_LIMIT)->state});
  if (s == ST_RUN) {
    set_process_routine(&ug_clipper::process_streaming);
  } else {
    // Restarted on each static change, so that the new value is written out before process_static
    // may sleep.
    reset_sleep_countdown();
    set_process_routine(&ug_clipper::process_static);
  }
  get_plug(PN_SIGNAL_OUT)->SetState(time, s);
}

// Render.
void ug_clipper::process_streaming(int32_t offset, int32_t count) {
  const float* const in = signal_in_;
  const float* const hi = hi_limit_;
  const float* const lo = lo_limit_;
  float* const out = signal_out_;
  for (int32_t i = offset; i < offset + count; ++i) out[i] = clip(in[i], hi[i], lo[i]);
}

// Render.
void ug_clipper::process_static(int32_t offset, int32_t count) {
  // With no samples to render, the element at offset may lie past the block.
  if (count <= 0) return;
  std::fill_n(signal_out_ + offset, count, clip(signal_in_[offset], hi_limit_[offset], lo_limit_[offset]));
  samples_before_sleep -= count;
  if (samples_before_sleep <= 0) set_process_routine(&ug_clipper::process_sleep);
}
