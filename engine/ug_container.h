// The DSP side of a container: the module that stands for a sub-patch in the engine. It owns the
// modules of its sub-patch, grouped into voices (voice 0 holds the modules the document made),
// owns the summers that wiring puts in, and opens and closes its voices with itself. The
// container (or, for the root, the application) that holds it owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

// One voice of a container: the modules that run for it and the note it plays. The voice list
// owns it; it owns its modules.
class Voice {
 public:
  explicit Voice(int32_t number) : voice_number(number) {}

  // Appends the module; answers it.
  ug_base* AddModule(std::unique_ptr<ug_base> module);

  std::vector<std::unique_ptr<ug_base>> modules;
  ug_base* note_source = nullptr;
  // INT32_MAX while a note is held, the release time after it, 0 after a reset.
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

// The voices of a container; voice 0 exists from the start.
class VoiceList {
 public:
  VoiceList();
  virtual ~VoiceList();
  VoiceList(const VoiceList&) = delete;
  VoiceList& operator=(const VoiceList&) = delete;

  int32_t voice_count() const { return static_cast<int32_t>(voices_.size()); }
  Voice& voice_at(int32_t index) const { return *voices_[index]; }
  Voice& last_voice() const { return *voices_.back(); }

  // Set from "Polyphony" when the container opens.
  int32_t polyphony_limit = 8;

 protected:
  std::vector<std::unique_ptr<Voice>> voices_;
};

class ug_container : public VoiceList, public ug_base, public SummerOwner {
 public:
  static constexpr std::string_view type_name = "Container";
  ug_container();
  // Deletes every module of every voice (a nested container deletes its own in turn).
  ~ug_container() override;
  ug_base* new_instance() override { return new ug_container; }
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
  void sort_modules();
  // The "MIDI Automator" of the sub-patch and its output module, both among the modules.
  void set_midi_automator(ug_base* automator, ug_base* output) {
    midi_automator_ = automator;
    midi_automator_output_ = output;
  }
  ug_base* midi_automator() const { return midi_automator_; }
  ug_base* midi_automator_output() const { return midi_automator_output_; }

  // Audio thread (the host's resume): joins the run list, which it leaves at its first turn, and
  // opens the voices. It renders nothing itself.
  void open() override;
  // Audio thread (the host's suspend).
  void close() override;

  int16_t polyphony() const { return polyphony_; }
  bool midi_automation() const { return midi_automation_; }

 private:
  // Without a note source in voice 0 a container is monophonic and keeps voice 0 alone; the
  // polyphonic region, its voice summers and monitors join with the note sources.
  void set_up_voices() {}
  // Every module under this container: per voice in order, a nested container's modules before
  // the container itself.
  void gather_modules(std::vector<ug_base*>& into) const;

  float* spare_ = nullptr;
  int16_t polyphony_ = 6;
  bool midi_automation_ = false;
  ug_base* midi_automator_ = nullptr;
  ug_base* midi_automator_output_ = nullptr;
};
