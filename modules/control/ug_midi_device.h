// Base of the MIDI modules that consume channel messages themselves (the automator, the
// controller converter, the patch selector, the recorder, the console printers): it drains "MIDI In" into timed
// events of one channel and hands each message to on_midi_message at its sample time. Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/midi_queue.h"
#include "engine/ug_base.h"

// The "Channel" and "MIDI In" rows every channel module lists, at the plug number the module gives
// them (-1: a row its code does not index).
void list_midi_channel_plug(std::vector<InterfaceObject>& rows, int32_t plug_number, int16_t* channel);
void list_midi_in_plug(std::vector<InterfaceObject>& rows, int32_t plug_number, midi_input* reader);

class ug_midi_device : public ug_base {
 public:
  // Render: the waiting records of the channel (and every system message) become events,
  // then the piece is processed.
  void process_block(int32_t count) override;
  // Render.
  void HandleEvent(ug_event* e) override;
  // Subclasses list theirs after "Channel" and "MIDI In".
  void list_interface(std::vector<InterfaceObject>& rows) override;

  // Render: one message (status | data1 << 8 | data2 << 16) at its sample time.
  virtual void on_midi_message(uint32_t time, uint32_t message) {}

 protected:
  int16_t channel = 0;
  midi_input midi_in;
};
