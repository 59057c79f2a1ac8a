// "MIDI Filter": passes on the messages of a channel range, and of notes only those inside a
// note and velocity range, for keyboard splits and layers; system messages always pass. Its
// container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/midi_queue.h"
#include "engine/ug_base.h"

class ug_midi_filter : public ug_module<ug_midi_filter> {
 public:
  enum : int32_t {
    PN_MIDI_IN = 0,
    PN_MIDI_OUT = 1,
    PN_CHANNEL_LO = 2,
    PN_CHANNEL_HI = 3,
    PN_NOTE_LO = 4,
    PN_NOTE_HI = 5,
    PN_VELOCITY_LO = 6,
    PN_VELOCITY_HI = 7,
  };

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Render: the records of this piece pass or go; later ones wait, and the module sleeps only
  // when none waits.
  void process_block(int32_t count) override;
  // Whether the message passes the ranges (channels 1 ... 16).
  bool passes(uint32_t message) const;

 private:
  midi_input in_;
  midi_output out_;
  int16_t channel_hi_ = 16;
  int16_t channel_lo_ = 1;
  int16_t velocity_hi_ = 127;
  int16_t velocity_lo_ = 0;
  int16_t note_hi_ = 127;
  int16_t note_lo_ = 0;
};
