/*
 * Turns channel messages into six smoothed control outputs. on_midi_message decodes a message and
 * gives set_output a target, and process_span renders the glides until all outputs allow sleep.
 * open must attach the outputs and work out the glide length before either is used.
 */
#include "modules/control/ug_midi_controllers.h"

#include <string>

#include "engine/utilities.h"

namespace {

// A high byte of 127 with a zero low byte gives exactly 1.0.
constexpr float kFullScale = 16256.0f;  // 127 << 7

}  // namespace

void ug_midi_controllers::list_interface(std::vector<InterfaceObject>& rows) {
  list_midi_in_plug(rows, PN_MIDI_IN, &midi_in);
  list_midi_channel_plug(rows, PN_CHANNEL, &channel);
  for (int32_t k = 0; k < kControllers; ++k)
    rows.push_back(plug_row(PN_TYPE + k, "Type")
                       .in()
                       .choice(&type_[k])
                       .value(std::to_string(k + 1))
                       .list(kMidiControllerList)
                       .flags(IO_POLYPHONIC_INPUT)
                       .help("Choose which MIDI controller you want converted to a Voltage output"));
  rows.push_back(plug_row(PN_AFTERTOUCH, "Aftertouch").out().audio());
  rows.push_back(plug_row(PN_BENDER, "Bender").out().audio());
  for (int32_t k = 0; k < kControllers; ++k)
    rows.push_back(plug_row(PN_CONTROLLER + k, "Controller").out().audio());
}

void ug_midi_controllers::open() {
  ug_base::open();
  for (int32_t i = 0; i < static_cast<int32_t>(outputs_.size()); ++i) {
    outputs_[i].set_mode(smart_output::MODE_LINEAR);
    // Relies on the output indexes and plug numbers running in the same order: 0 is plug 6
    // (aftertouch), 1 is plug 7 (bender), and 2 to 5 are plugs 8 to 11.
    outputs_[i].attach(get_plug(PN_AFTERTOUCH + i));
  }
  // At 44100 Hz this is 735 samples.
  glide_samples_ = static_cast<int32_t>(get_sample_rate() * 0.016666668f);
}

// Render.
void ug_midi_controllers::resume() {
  ug_base::resume();
  for (smart_output& o : outputs_) o.rearm();
}

// Render.
void ug_midi_controllers::process_span(int32_t start, int32_t count) {
  bool can_sleep = true;
  for (smart_output& o : outputs_) o.process(start, count, can_sleep);
  if (can_sleep) set_process_routine(&ug_midi_controllers::process_sleep);
}

// Render.
void ug_midi_controllers::set_output(uint32_t time, int32_t output, float value) {
  // process_span may have switched to the sleep routine, so each new target has to put it back.
  set_process_routine(&ug_midi_controllers::process_span);
  outputs_[output].set_value_over(time, value, glide_samples_);
}

// Render.
void ug_midi_controllers::on_midi_message(uint32_t time, uint32_t message) {
  if (channel != -1 && static_cast<int32_t>(message & 0x0F) != channel) return;
  const int32_t d1 = static_cast<int32_t>(message >> 8 & 0xFF);
  const int32_t d2 = static_cast<int32_t>(message >> 16 & 0xFF);
  switch (message & 0xF0) {
    case 0xB0:
      for (int32_t k = 0; k < kControllers; ++k) {
        // The low-byte partner lies 32 above the chosen controller: type 1 takes its high byte
        // from controller 1 and its low byte from 33. The loop goes on after a match, so slots set
        // to the same controller all follow it.
        if (d1 == type_[k]) midi_14bit_set_high(value_[k], d2);
        else if (d1 == type_[k] + 32 && d1 < 64) midi_14bit_set_low(value_[k], d2);
        else continue;
        set_output(time, OUT_CONTROLLER + k, static_cast<float>(value_[k]) / kFullScale);
      }
      break;
    case 0xD0: set_output(time, OUT_AFTERTOUCH, static_cast<float>(d1) / 127.0f); break;
    // The two data bytes join into 14 bits centred on 8192: d1 0 and d2 64 give 0.0, both zero
    // give -1.0, and both 127 give 8191 / 8192.
    case 0xE0: set_output(time, OUT_BENDER, static_cast<float>(d1 + 128 * d2 - 8192) / 8192.0f); break;
    default: break;
  }
}
