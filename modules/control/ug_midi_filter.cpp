/*
 * Moves records from the input ring to the output ring one block at a time, dropping those that
 * passes rejects. The routine chosen at the end of a block depends on whether records for later
 * blocks still wait.
 */
#include "modules/control/ug_midi_filter.h"

namespace {

plug_row range_row(int32_t plug_number, const char* name, int16_t* value, const char* initial, const char* range,
                   const char* help) {
  return std::move(plug_row(plug_number, name)
                       .in()
                       .choice(value)
                       .value(initial)
                       .list(range)
                       .flags(IO_POLYPHONIC_INPUT)
                       .help(help));
}

}  // namespace

void ug_midi_filter::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_MIDI_IN, "MIDI In").in().midi(&in_).help("MIDI Input Plug"));
  rows.push_back(plug_row(PN_MIDI_OUT, "MIDI Out").out().midi(&out_).help("MIDI Output Plug"));
  rows.push_back(range_row(PN_CHANNEL_LO, "Channel Lo", &channel_lo_, "1", "range 1,16", "MIDI Channel Low"));
  rows.push_back(range_row(PN_CHANNEL_HI, "Channel Hi", &channel_hi_, "16", "range 1,16", "MIDI Channel Hi"));
  rows.push_back(range_row(PN_NOTE_LO, "Note Lo", &note_lo_, "0", "range 0,127", "Note Low"));
  rows.push_back(range_row(PN_NOTE_HI, "Note Hi", &note_hi_, "127", "range 0,127", "Note Hi"));
  rows.push_back(range_row(PN_VELOCITY_LO, "Velocity Lo", &velocity_lo_, "0", "range 0,127", "Velocity Low"));
  rows.push_back(range_row(PN_VELOCITY_HI, "Velocity Hi", &velocity_hi_, "127", "range 0,127", "Velocity Hi"));
}

bool ug_midi_filter::passes(uint32_t message) const {
  const int32_t status = static_cast<int32_t>(message & 0xF0);
  if (status == 0xF0) return true;
  const int32_t channel = static_cast<int32_t>(message & 0x0F);
  // The limits count from 1 and the message's channel from 0, so limits 3 and 5 accept the values
  // 2 to 4. A low limit above the high one rejects all channel messages.
  if (channel < channel_lo_ - 1 || channel > channel_hi_ - 1) return false;
  const int32_t data1 = static_cast<int32_t>(message >> 8 & 0xFF);
  const int32_t data2 = static_cast<int32_t>(message >> 16 & 0xFF);
  const bool note_in_range = data1 >= note_lo_ && data1 <= note_hi_;
  // A note off skips the velocity test, because its second data byte is a release velocity and
  // says nothing about how hard the key was struck.
  if (status == 0x80) return note_in_range;
  if (status == 0x90) return note_in_range && data2 >= velocity_lo_ && data2 <= velocity_hi_;
  return true;
}

// Render.
void ug_midi_filter::process_block(int32_t count) {
  const uint32_t end = GetMaster()->GetSampleClock() + static_cast<uint32_t>(count);
  bool passed = false;
  while (!in_.AtEnd()) {
    // The end is exclusive: with the clock at 1000 and a count of 64, a record at 1063 is handled
    // now and one at 1064 stays in the ring.
    if (!sample_time_before(in_.Peek().time, end)) break;
    const midi_fifo_record r = in_.Pop();
    // Push stands left of the ||, so it still runs after an earlier record has set passed.
    if (passes(r.message)) passed = out_.Push(r) || passed;
  }
  if (passed) get_plug(PN_MIDI_OUT)->WakeConnectedModules();
  // Waiting records need the module awake, so it idles with process_nothing instead of sleeping.
  if (in_.AtEnd()) set_process_routine(&ug_midi_filter::process_sleep);
  else set_process_routine(&ug_midi_filter::process_nothing);
  ug_base::process_block(count);
}
