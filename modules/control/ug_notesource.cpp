/*
 * Turns MIDI into notes on the container's voices. The master queues the incoming MIDI, on_midi
 * reads each message at its time, and start_voice and release_voice ask the voice list to act; the
 * resulting note events come back through HandleEvent of the voice's own instance. Bends and
 * pressure pass by the voice list: they go as events along the clone chain to the instances that
 * play on the channel. The bend table is shared along that chain.
 */
#include "modules/control/ug_notesource.h"

#include "engine/event_pool.h"
#include "engine/ug_container.h"
#include "modules/control/ug_midi_device.h"

ug_notesource::ug_notesource() {
  set_polyphonic(true);
  // Exempt from the suspension of a voice reset, and run before the modules it feeds.
  SetFlags(UGF_NOTE_SOURCE | UGF_SORTS_EARLIER, true);
  set_process_routine(&ug_notesource::process_span);
}

void ug_notesource::list_interface(std::vector<InterfaceObject>& rows) {
  list_midi_in_plug(rows, PN_MIDI_IN, &midi_in);
  list_midi_channel_plug(rows, PN_CHANNEL, &channel);
}

VoiceList* ug_notesource::voices() const { return parent_container; }

void ug_notesource::open() {
  if (is_master()) {
    for (channel_bend& b : own_bends_) b = channel_bend{};
  } else {
    midi_in.Attach(nullptr);
  }
  ug_base::open();
}

void ug_notesource::close() {
  // The envelopes register again when the graph opens again.
  envelopes_.clear();
  ug_base::close();
}

std::unique_ptr<ug_base> ug_notesource::clone() {
  std::unique_ptr<ug_base> copy = ug_base::clone();
  auto* source = static_cast<ug_notesource*>(copy.get());
  source->sort_order = sort_order - 1;
  // Copies the pointer, not the address of own_bends_, so a copy made from another copy still
  // reads the master's table.
  source->bend_table_ = bend_table_;
  return copy;
}

// Render.
void ug_notesource::process_block(int32_t count) {
  if (is_master()) queue_midi_events(midi_in, channel);
  ug_base::process_block(count);
}

// Render.
void ug_notesource::HandleEvent(ug_event* e) {
  // Note events pack the note number in the low 16 bits and the velocity in the high 16:
  // 0x0064003C is note 60 at velocity 100.
  const auto field = [](int32_t packed, int shift) { return static_cast<int16_t>(packed >> shift); };
  switch (e->type) {
    case UET_MIDI: on_midi(e->time, static_cast<uint32_t>(e->param)); break;
    case UET_SUSPEND:
      if (e->payload) static_cast<Voice*>(e->payload)->Reset();
      break;
    case UET_NOTE_ON: note_on(static_cast<int16_t>(e->param), field(e->value, 0), field(e->value, 16)); break;
    case UET_NOTE_OFF: note_off(static_cast<int16_t>(e->param), field(e->value, 0), field(e->value, 16)); break;
    case UET_VOICE_CUT: note_cut(static_cast<int16_t>(e->param), field(e->value, 0), field(e->value, 16)); break;
    case UET_PITCH_BEND: on_pitch_bend(static_cast<float>(e->value) * (1.0f / 8192.0f)); break;
    case UET_CHANNEL_PRESSURE: on_channel_pressure(static_cast<float>(e->value) * (1.0f / 127.0f)); break;
    default: ug_base::HandleEvent(e); break;
  }
}

// Render.
void ug_notesource::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  // last_channel starts at -1, so the first report of channel 0 or above also counts as a change.
  // The note number -1 stands for every note.
  if (is_master() && c->to == get_plug(PN_CHANNEL) && channel != last_channel) {
    if (VoiceList* v = voices()) v->NoteOff(time, 0, -1, 64);
    on_channel_changed();
    last_channel = channel;
  }
  ug_base::on_plug_state_change(time, c, state);
}

// Render.
void ug_notesource::note_on(int16_t midi_channel, int16_t note_number, int16_t velocity) {
  note_channel = midi_channel;
  note = note_number;
}

// Render.
void ug_notesource::on_midi(uint32_t time, uint32_t message) {
  const int32_t midi_channel = static_cast<int32_t>(message & 0x0F);
  int32_t status = static_cast<int32_t>(message & 0xF0);
  const int32_t data1 = static_cast<int32_t>(message >> 8 & 0x7F);
  const int32_t data2 = static_cast<int32_t>(message >> 16 & 0x7F);
  // By the MIDI standard a note-on with velocity 0 is a note-off.
  if (status == 0x90 && data2 == 0) status = 0x80;
  const auto ch = static_cast<int16_t>(midi_channel);

  switch (status) {
    case 0x80: release_voice(time, ch, static_cast<int16_t>(data1), static_cast<int16_t>(data2)); break;
    case 0x90: start_voice(time, ch, static_cast<int16_t>(data1), static_cast<int16_t>(data2)); break;
    case 0xB0: on_control_change(time, midi_channel, data1, data2); break;
    case 0xC0:
      // A note source's program change names the MIDI channel where other modules give a time.
      for (ug_base* m = this; m; m = m->next_clone)
        m->on_program_change(static_cast<uint32_t>(midi_channel), data1);
      break;
    case 0xD0: send_to_channel_instances(midi_channel, UET_CHANNEL_PRESSURE, data1); break;
    case 0xE0: {
      // Centres the 14-bit bend on 0: data bytes 0 and 96 give (96 - 64) * 128 = 4096, a bend of
      // 0.5, and the extremes are -8192 and 8191. The table is written even if no instance plays
      // on the channel, so that a later note starts with this bend.
      const int32_t value = (data2 - 64) * 128 + data1;
      bend_table_[midi_channel].bend = static_cast<float>(value) / 8192.0f;
      send_to_channel_instances(midi_channel, UET_PITCH_BEND, value);
      break;
    }
    default:
      // Polyphonic key pressure and system messages.
      break;
  }
}

// Render.
void ug_notesource::on_control_change(uint32_t time, int32_t midi_channel, int32_t controller, int32_t value) {
  VoiceList* v = voices();
  const auto ch = static_cast<int16_t>(midi_channel);
  switch (controller) {
    // Bank 0 on MIDI channel 10, the drum channel, becomes 128, the usual percussion bank of
    // SoundFonts.
    case 0: on_bank_select(midi_channel, midi_channel == 9 && value == 0 ? 128 : value); break;
    case 6:
    case 38:
      // Only the pitch bend range (registered parameter 0) is served.
      if (selected_parameter.rpn != 0) break;
      // The range is counted in 128ths of a semitone: a data_entry of 1536 gives 12 semitones.
      data_entry = controller == 6 ? with_high_bits(data_entry, value) : with_low_bits(data_entry, value);
      bend_table_[midi_channel].range = static_cast<float>(data_entry) / 128.0f;
      break;
    case 64:
    case 69:
      if (value >= 64) {
        hold = true;
      } else if (hold) {
        // Only the step from down to up releases the held notes; a repeated pedal-up message finds
        // hold clear and does nothing.
        hold = false;
        if (v) v->ReleaseHeldNote(time, ch);
      }
      break;
    case 98:
    case 99:
    case 100:
    case 101: selected_parameter.take(controller, value); break;
    case 120:
    case 123:
      // Goes straight to NoteOff and not through release_voice, which would hold the notes while
      // the pedal is down.
      if (v) v->NoteOff(time, ch, -1, 64);
      break;
    default: break;
  }
}

// Render.
int32_t ug_notesource::start_voice(uint32_t time, int16_t midi_channel, int16_t note_number, int16_t velocity) {
  VoiceList* v = voices();
  if (!v) return -1;
  const int32_t index = v->NoteOn(time, midi_channel, note_number, velocity, mono ? 0 : -1);
  // An index outside the voice list gives null here and nothing is written. The channel is set
  // now, before the instance handles its note-on event, so that a bend parsed next in the same
  // block already reaches it.
  if (ug_notesource* instance = instance_of_voice(index)) {
    instance->note_channel = midi_channel;
    instance->note_bend = bend_table_[midi_channel];
  }
  return index;
}

// Render.
void ug_notesource::release_voice(uint32_t time, int16_t midi_channel, int16_t note_number, int16_t velocity) {
  VoiceList* v = voices();
  if (!v) return;
  if (hold) v->HoldVoice(midi_channel, note_number);
  else v->NoteOff(time, midi_channel, note_number, velocity);
}

ug_notesource* ug_notesource::instance_of_voice(int32_t index) const {
  VoiceList* v = voices();
  if (!v || index < 0 || index >= v->voice_count()) return nullptr;
  return static_cast<ug_notesource*>(v->voice_at(index).note_source);
}

// Render.
void ug_notesource::send_to_channel_instances(int32_t midi_channel, int32_t type, int32_t value) {
  for (ug_base* m = this; m; m = m->next_clone) {
    // note_channel starts at 0, so an instance that has not played yet takes the events of channel
    // 0.
    if (static_cast<ug_notesource*>(m)->note_channel != midi_channel) continue;
    m->add_event(NewEvent(GetClock(), type, 0, value, nullptr), true);
  }
}
