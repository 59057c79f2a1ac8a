/*
 * Collects key messages from the panel in a small array and sends them from process_span. A key
 * wakes the module and installs that routine, which empties the array and goes back to sleep.
 */
#include "modules/control/ug_midi_keyboard.h"

void ug_midi_keyboard::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_CHANNEL, "Channel")
                     .in()
                     .choice(&channel_)
                     .value("0")
                     .list("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")
                     .flags(IO_POLYPHONIC_INPUT | IO_IGNORE_PROGRAM_CHANGE)
                     .help("MIDI Channel"));
  rows.push_back(plug_row(PN_MIDI_OUT, "MIDI Out").out().midi(&out_));
}

// Render.
void ug_midi_keyboard::OnUiNotify(int32_t code, int32_t value) {
  if (code != CODE_KEY_DOWN && code != CODE_KEY_UP) return ug_base::OnUiNotify(code, value);
  const uint32_t status = (code == CODE_KEY_DOWN ? 0x90u : 0x80u) | (static_cast<uint32_t>(channel_) & 0x0F);
  const uint32_t velocity = code == CODE_KEY_DOWN ? 90 : 64;
  // Key 60 pressed on channel value 0 packs to 0x5A3C90: status 0x90, note 0x3C, velocity 90.
  if (pending_count_ < kPendingKeys)
    pending_[pending_count_++] = status | (static_cast<uint32_t>(value) & 0x7F) << 8 | velocity << 16;
  wake();
  set_process_routine(&ug_midi_keyboard::process_span);
}

// Render.
void ug_midi_keyboard::process_span(int32_t start, int32_t count) {
  // All waiting keys get the same time stamp and leave in the order they arrived.
  for (int32_t i = 0; i < pending_count_; ++i) out_.Push({GetClock(), 0, pending_[i]});
  if (pending_count_ > 0) get_plug(PN_MIDI_OUT)->WakeConnectedModules();
  pending_count_ = 0;
  set_process_routine(&ug_midi_keyboard::process_sleep);
  sleep_if_idle();
}
