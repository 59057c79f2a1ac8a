// Base of the modules that play notes through the voices of their container ("Midi to CV",
// "Drum Trigger", the SoundFont players, and the bare "Notesource"). The first instance (the
// master) parses its channel's MIDI and asks the container's voice list to start, release and
// hold notes; the voice list sends timed note events to the voice's own instance, which renders
// the note. The container's voice that holds an instance owns it; render only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/midi_queue.h"
#include "engine/ug_base.h"
#include "engine/ug_control.h"

class VoiceList;

// Pitch bend and bend range of one MIDI channel.
struct channel_bend {
  float bend = 0.0f;   // -1.0 ... +1.0
  float range = 2.0f;  // semitones
};
static_assert(sizeof(channel_bend) == 8);

class ug_notesource : public ug_module<ug_notesource> {
 public:
  enum : int32_t { PN_MIDI_IN = 0, PN_CHANNEL = 1 };
  static constexpr int32_t kChannels = 16;

  ug_notesource();
  // Subclasses list theirs after "MIDI In" and "Channel".
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // The master's bend table starts at {0.0, 2.0} on every channel; a voice copy stops reading
  // "MIDI In" (it would hold back the queue it never drains).
  void open() override;
  void close() override;
  // The copy runs right after the master and shares its bend table.
  std::unique_ptr<ug_base> clone() override;
  // Render: only the master drains "MIDI In".
  void process_block(int32_t count) override;
  // Render.
  void HandleEvent(ug_event* e) override;
  // Render: a new "Channel" releases every voice.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Whether the container sums this source's voices where polyphonic modules feed shared ones.
  bool wants_voice_mixing() override { return true; }
  // Render: the process routine.
  virtual void process_span(int32_t start, int32_t count) {}
  // Render, as are all the hooks below.
  virtual void on_channel_changed() {}
  virtual void on_bank_select(int32_t midi_channel, int32_t bank) {}
  virtual void note_off(int16_t midi_channel, int16_t note_number, int16_t velocity) {}
  virtual void note_cut(int16_t midi_channel, int16_t note_number, int16_t velocity) {}
  virtual void note_on(int16_t channel, int16_t note, int16_t velocity);
  // The master's parser, at the message's sample time.
  virtual void on_midi(uint32_t time, uint32_t message);
  virtual void on_channel_pressure(float value) {}
  virtual void on_pitch_bend(float value) {}

  // At open: an envelope of this instance's voice asks to be told of voice cuts.
  void register_envelope(ug_base* envelope) { envelopes_.push_back(envelope); }

  bool is_master() const { return !HasFlag(UGF_CLONE); }
  const channel_bend& bend_of(int32_t midi_channel) const { return bend_table_[midi_channel]; }
  // The bend of the note's channel when the master started the note on this instance.
  const channel_bend& bend_at_note_start() const { return note_bend; }
  int16_t get_note_channel() const { return note_channel; }
  bool is_held() const { return hold; }

 protected:
  // The voice list of the container that holds this module; null outside a container.
  VoiceList* voices() const;
  const std::vector<ug_base*>& envelopes() const { return envelopes_; }
  // Render: the voice list starts the note (on voice 0 in mono mode) and answers the voice,
  // or -1 outside a container. The voice's instance plays on the channel from now on and keeps
  // the channel's bend of this moment: the master handles a whole piece of MIDI before the
  // copies run up to their notes, so later messages must not reach back to the note's start.
  int32_t start_voice(uint32_t time, int16_t channel, int16_t note, int16_t velocity);
  // Render: the voice that plays the note is released, or held while the pedal is down.
  void release_voice(uint32_t time, int16_t channel, int16_t note, int16_t velocity);
  // The note source of voice v; null when there is none.
  ug_notesource* instance_of_voice(int32_t v) const;
  // Render: an event of type at the clock for the master and every copy that plays on
  // the channel.
  void send_to_channel_instances(int32_t channel, int32_t type, int32_t value);

  int16_t channel = 0;
  midi_input midi_in;
  // The master's own table; every copy points at its master's.
  channel_bend* bend_table_ = own_bends_;
  int16_t note_channel = 0;
  channel_bend note_bend;
  int16_t note = 0;
  int16_t mono = 0;
  int16_t retrigger = 0;
  int16_t data_entry = 0;
  // Registered parameter 0 (the bend range) is selected until a controller selects another.
  parameter_numbers selected_parameter{0, -1};
  bool hold = false;
  int32_t last_channel = -1;

 private:
  void on_control_change(uint32_t time, int32_t midi_channel, int32_t controller, int32_t value);

  channel_bend own_bends_[kChannels];
  std::vector<ug_base*> envelopes_;
};
