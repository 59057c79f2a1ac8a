// "GenProg Trigger": the genetic programmer's test note, sent to the reference synth through
// "MIDI Out(Original)" or to the synth under test through "MIDI Out(Clone)" when the "GenProg"
// module of its container asks. Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/midi_queue.h"
#include "engine/ug_base.h"

class ug_genprog_trigger : public ug_module<ug_genprog_trigger> {
 public:
  enum : int32_t { PN_MIDI_OUT_ORIGINAL = 0, PN_MIDI_OUT_CLONE = 1 };
  // Who hears the note.
  enum target : int32_t { kOriginal = 1, kClone = 2 };

  ug_genprog_trigger() { SetFlags(UGF_NO_POLYPHONY, true); }
  void list_interface(std::vector<InterfaceObject>& rows) override;

  // Render: a note-on at time on the target's output and its note-off (data 2 65) length samples
  // later; answers time.
  uint32_t play_note(int32_t to, int32_t note, int32_t velocity, int32_t length, uint32_t time);

  int32_t last_note() const { return note_; }
  int32_t last_target() const { return target_; }

 private:
  // Render: the note-off of the last note.
  void end_note();
  void send(int32_t to, uint32_t time, uint32_t message);

  midi_output original_;
  midi_output clone_;
  int32_t note_ = 0;
  int32_t target_ = kOriginal;
};
