// The DSP side of a container: the module that stands for a sub-patch in the engine. It owns the
// modules of its sub-patch, grouped into voices (voice 0 holds the modules the document made),
// owns the summers that wiring puts in, and opens and closes its voices with itself. The
// container (or, for the root, the application) that holds it owns it.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"
#include "engine/ug_control.h"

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

// What the container needs of its "MIDI Automator Output" module: the outgoing controllers of the
// container's controls.
class ControllerOutput {
 public:
  // Render.
  virtual void send_controller(uint32_t time, uint32_t message) = 0;

 protected:
  ~ControllerOutput() = default;
};

class ug_container : public VoiceList, public ug_module<ug_container>, public SummerOwner {
 public:
  static constexpr std::string_view type_name = "Container";
  static constexpr int32_t kControllers = 128;

  ug_container();
  // Deletes every module of every voice (a nested container deletes its own in turn).
  ~ug_container() override;
  void list_interface(std::vector<InterfaceObject>& rows) override;

  // Graph building, at engine start (below, all of it). The module joins the last voice, with
  // this container as its parent and its summer owner.
  ug_base* add_module(std::unique_ptr<ug_base> module);
  // The first module of voice 0 that carries the container's boundary, else a new "IO Mod".
  ug_base* find_io_module();
  ug_base* create_summer(int32_t datatype) override;
  // Nested containers first, then the voice set-up, then the boundary plugs stop carrying signals.
  void link_io();
  // Execution order of every module under this container; throws RvException on a feedback path.
  // Then every polyphonic container under it makes its voices, up to its "Polyphony".
  void sort_modules();
  // The "MIDI Automator" of the sub-patch and its output module, both among the modules.
  void set_midi_automator(ug_base* automator, ug_base* output) {
    midi_automator_ = automator;
    midi_automator_output_ = output;
    controller_output_ = dynamic_cast<ControllerOutput*>(output);
  }
  ug_base* midi_automator() const { return midi_automator_; }
  ug_base* midi_automator_output() const { return midi_automator_output_; }

  // A container inside a polyphonic region is copied with its polyphonic modules, which the copy
  // then wires like the primary's.
  std::unique_ptr<ug_base> clone() override;
  void clone_connections(ug_base* primary, const CUGLookupList& lookup) override;
  // A copy's inner pairs (and those of copies inside it) join the lookup of the voice being made.
  void add_inner_pairs(CUGLookupList& lookup) const;

  // Engine start: joins the run list, which it leaves at its first turn, and
  // opens the voices; the voices made for later note-ons wait suspended. It renders nothing.
  void open() override;
  // Engine stop.
  void close() override;

  // At open (engine start): files the control under its MSB controller; a control already filed
  // moves. No allocation: the lists run through the controls.
  void register_automation_control(ug_control* control);
  // Render: a control filed under a controller moves to its (possibly new) one.
  void reregister_automation_control(ug_control* control);
  // Engine stop: the control leaves its list.
  void unregister_automation_control(ug_control* control);
  // Render (the automator's MIDI): one incoming control change, only with "MIDI Automation".
  void dispatch_midi_controller(uint32_t time, int32_t controller, int32_t value);
  // Render: a control's outgoing controller message, to the automator's output module.
  void forward_controller_out(uint32_t time, uint32_t message);

  int16_t polyphony() const { return polyphony_; }
  bool midi_automation() const { return midi_automation_; }
  int16_t current_nrpn() const { return selected_.nrpn; }
  int16_t current_rpn() const { return selected_.rpn; }

 private:
  // Without a note source in voice 0 a container is monophonic and keeps voice 0 alone;
  // otherwise the polyphonic region, its voice summers and monitors are set up here.
  void set_up_voices();
  void set_up_drum_voices(ug_base* trigger);
  void insert_voice_monitor(Voice& v);
  // A new voice whose modules copy voice 0's polyphonic ones, wired like them. Not on the audio
  // thread.
  Voice& make_voice();
  void make_spare_voices();
  // Every module under this container: per voice in order, a nested container's modules before
  // the container itself.
  void gather_modules(std::vector<ug_base*>& into) const;

  float* spare_ = nullptr;
  int16_t polyphony_ = 6;
  bool midi_automation_ = false;
  ug_base* midi_automator_ = nullptr;
  ug_base* midi_automator_output_ = nullptr;
  ControllerOutput* controller_output_ = nullptr;
  parameter_numbers selected_{-1, -1};
  // Per controller number, the first and last control filed under it.
  std::array<ug_control*, kControllers> automation_first_{};
  std::array<ug_control*, kControllers> automation_last_{};
  // In a copy: the primary's inner modules paired with their copies.
  std::vector<std::pair<ug_base*, ug_base*>> inner_pairs_;
};
