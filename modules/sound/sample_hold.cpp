/*
 * Latches an audio value when the hold input rises above zero and repeats it on the output until
 * the next rise. The latched value and the armed flag are members, so an edge that falls between
 * two process calls is still seen. open fetches the plug buffers that process reads and writes.
 */
#include "modules/sound/sample_hold.h"

void ug_sample_hold::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_AUDIO, "Audio").in().audio().value("8").flags(IO_NEVER_POLYPHONIC));
  rows.push_back(plug_row(PN_HOLD, "Hold")
                     .in()
                     .audio()
                     .value("8")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Freezes input signal on leading edge"));
  rows.push_back(plug_row(PN_OUTPUT, "Output").out().audio().value("0"));
}

void ug_sample_hold::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
  set_process_routine(&ug_sample_hold::process);
  audio_ = get_plug(PN_AUDIO)->GetSamplePointer();
  hold_ = get_plug(PN_HOLD)->GetSamplePointer();
  output_ = get_plug(PN_OUTPUT)->GetSamplePointer();
}

// Render.
void ug_sample_hold::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  if (c->to->GetIndex() == PN_HOLD) set_output_state(time, get_plug(PN_OUTPUT), state);
}

// Render.
void ug_sample_hold::process(int32_t offset, int32_t count) {
  bool is_armed = armed;
  float value = held;
  for (int32_t i = offset; i < offset + count; ++i) {
    const bool high = hold_[i] > 0.0f;
    if (!is_armed && !high) {
      is_armed = true;
    } else if (is_armed && high) {
      // With hold at 0, 1, 1, 0, 1 the input is taken at the second and fifth samples.
      value = audio_[i];
      is_armed = false;
    }
    output_[i] = value;
  }
  armed = is_armed;
  held = value;
}
