// The DSP side of a container: the module that stands for a sub-patch in the engine. It owns the
// modules of its sub-patch, grouped into voices (voice 0 holds the modules the document made),
// owns the summers that wiring puts in, and opens and closes its voices with itself. The
// container (or, for the root, the application) that holds it owns it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"
#include "engine/ug_control.h"
#include "engine/voice_list.h"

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
  int16_t current_nrpn() const { return selected_.nrpn; }
  int16_t current_rpn() const { return selected_.rpn; }

  // Every module under this container: per voice in order, a nested container's modules before
  // the container itself.
  void gather_modules(std::vector<ug_base*>& into) const;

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
