// The voices of a container and the note allocation over them.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ug_base.h"

class ug_container;

// One voice of a container: the modules that run for it and the note it plays. The voice list
// owns it; it owns its modules.
class Voice {
 public:
  static constexpr int32_t kNoteHeld = INT32_MAX;

  explicit Voice(int32_t number) : voice_number(number) {}

  // Appends the module; answers it. The first note source becomes the voice's; a second one is
  // refused with a message and a restart request (it stays in the voice).
  ug_base* AddModule(std::unique_ptr<ug_base> module);
  // Render: once released, suspends the voice's polyphonic modules except its note source.
  void Reset();
  // Render: suspends the voice's polyphonic modules except its note source, held or not.
  void Suspend();

  std::vector<std::unique_ptr<ug_base>> modules;
  ug_base* note_source = nullptr;
  // The module that watches the voice's outputs; null when nothing of the voice is heard.
  ug_base* monitor = nullptr;
  // kNoteHeld while a note is held, the release time after it, 0 after a reset.
  int32_t note_off_time = 0;
  int32_t note_on_time = 0;
  int16_t channel = 0;
  int16_t note = 0;
  bool cut = false;
  int32_t voice_number;
  bool reset = false;   // its modules are suspended
  bool active = false;  // its modules are open
  bool held = false;    // the note-off came while the sustain pedal was down
};

// The voices of a container; voice 0 exists from the start. Voices beyond those the graph needs
// from the start are made with the graph, up to the polyphony limit, and taken into play by
// note-ons; none is ever made or deleted while the engine renders.
class VoiceList {
 public:
  VoiceList();
  virtual ~VoiceList();
  VoiceList(const VoiceList&) = delete;
  VoiceList& operator=(const VoiceList&) = delete;

  int32_t voice_count() const { return static_cast<int32_t>(voices_.size()); }
  Voice& voice_at(int32_t index) const { return *voices_[index]; }
  Voice& last_voice() const { return *voices_.back(); }
  // The voices notes have been given so far (the others wait, suspended).
  int32_t voices_in_play() const { return voices_in_play_; }

  // Render: starts the note on a voice (requested_voice >= 0, else one chosen, stolen if
  // need be) and answers its index.
  int32_t NoteOn(uint32_t time, int16_t channel, int16_t note, int16_t velocity, int32_t requested_voice);
  // Render: note -1 releases every voice.
  void NoteOff(uint32_t time, int16_t channel, int16_t note, int16_t velocity);
  // Render: the note's release waits for the sustain pedal.
  void HoldVoice(int16_t channel, int16_t note);
  // Render: the sustain pedal went up on the channel.
  void ReleaseHeldNote(uint32_t time, int16_t channel);
  // Render: the voice whose note source is module, -1 when none; its note becomes 0.
  int32_t VoiceOfNoteSource(ug_base* module);
  // Render: every module of owning's active voices gets "UET_PROG_CHANGE" at the end of
  // the engine block in progress.
  void ForwardToVoices(ug_container* owning, int32_t program);

  // Set from "Polyphony" when the container opens.
  int32_t polyphony_limit = 8;

 protected:
  // Render: sends a note event to the voice's note source.
  static void send_note_event(Voice& v, uint32_t time, int32_t type, int16_t channel, int16_t note,
                              int16_t velocity);
  // Render.
  void start_note(Voice& v, uint32_t time, int16_t channel, int16_t note, int16_t velocity);
  // Render: a note-off always carries velocity 0.
  static void release(Voice& v, uint32_t time, int16_t channel, int16_t note);

  std::vector<std::unique_ptr<Voice>> voices_;
  // Voices before this index play from the start; the rest are made for note-ons to take.
  int32_t first_spare_voice_ = 1;
  int32_t voices_in_play_ = 1;
};
