/*
 * Keeps one current program and sends its changes two ways, as a MIDI message and directly to the
 * container's voices. A program received by MIDI is stored first and then sent; one chosen on the
 * panel is already stored when its notice arrives, so OnUiNotify only sends it.
 */
#include "modules/control/ug_patch_sel.h"

#include "engine/ug_container.h"

ug_patch_sel::ug_patch_sel() { set_process_routine(&ug_patch_sel::process_sleep); }

void ug_patch_sel::list_interface(std::vector<InterfaceObject>& rows) {
  ug_midi_device::list_interface(rows);
  rows.push_back(plug_row("MIDI Out").out().midi(&out).help("Transmits MIDI Program change messages"));
}

void ug_patch_sel::open() {
  out_plug_ = find_plug_by_name("MIDI Out");
  ug_midi_device::open();
}

// Render.
void ug_patch_sel::process_block(int32_t count) {
  // Nothing renders here: the module only sleeps between the MIDI it is woken for.
  if (midi_in.AtEnd()) set_process_routine(&ug_patch_sel::process_sleep);
  ug_midi_device::process_block(count);
}

// Render.
void ug_patch_sel::on_midi_message(uint32_t time, uint32_t message) {
  if ((message & 0xF0) != 0xC0) return;
  const uint16_t received = static_cast<uint16_t>((message >> 8) & 0xFF);
  // A repeat of the current program ends here and is not sent again.
  if (received == get_program()) return;
  set_program(received);
  send_program_change();
  request_gui_update();
}

// Render.
void ug_patch_sel::OnUiNotify(int32_t code, int32_t value) {
  if (code == kCodeProgramChanged) send_program_change();
  else ug_midi_device::OnUiNotify(code, value);
}

// Render.
void ug_patch_sel::send_program_change() {
  if (!HasFlag(UGF_OPEN)) return;
  const uint16_t p = get_program();
  const uint32_t midi_channel = channel < 0 ? 0u : static_cast<uint32_t>(channel & 0x0F);
  const uint32_t now = GetClock();
  // The status byte is lowest: program 5 on channel value 2 gives 0x5C2. Pushed before the wake
  // below, so that woken modules find it.
  out.Push({now, 0, 0xC0u + midi_channel + (static_cast<uint32_t>(p) << 8)});
  if (out_plug_) {
    set_output_state(now, out_plug_, ST_ONE_OFF);
    out_plug_->WakeConnectedModules();
  }
  if (parent_container) parent_container->ForwardToVoices(owning_container, p);
}
