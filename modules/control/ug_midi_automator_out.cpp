/*
 * Forwards controller messages handed to send_controller straight into the "MIDI Out" ring,
 * without a process routine of its own. open must run first, because it finds the plug and sets
 * the time from which messages are accepted.
 */
#include "modules/control/ug_midi_automator_out.h"

#include "engine/ug_event.h"

void ug_midi_automator_out::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_MIDI_OUT, "MIDI Out")
                     .out()
                     .midi(&out_)
                     .help("Sends MIDI controller messages when control is changed"));
  rows.push_back(plug_row(PN_HIDDEN_INPUT, "Hidden Input")
                     .in()
                     .midi(&hidden_in_)
                     .value("0")
                     .flags(IO_CONTROL_STANDARD)
                     .help("Allows routing setup to position this ug correctly in sortorder"));
}

void ug_midi_automator_out::open() {
  out_plug_ = get_plug(PN_MIDI_OUT);
  ug_base::open();
  // Starting from the current clock rejects messages stamped before the module opened.
  last_time_ = GetClock();
}

// Render.
void ug_midi_automator_out::send_controller(uint32_t time, uint32_t message) {
  if (!HasFlag(UGF_OPEN) || !out_plug_ || !out_plug_->IsConnected()) return;
  wake();
  // Both tests are strict, so several messages at the same sample time all pass.
  if (sample_time_before(time, last_time_) || sample_time_before(time, GetClock())) return;
  last_time_ = time;
  out_.Push({time, 0, message});
  set_output_state(GetClock(), out_plug_, ST_ONE_OFF);
  out_plug_->WakeConnectedModules();
}
