// "MIDI Automator Output", the module the automator's document side makes beside its twin: it
// sends on "MIDI Out" the controller messages that the container's controls produce when they
// change. The graph build puts it after every control; it computes nothing per sample. Its
// container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/midi_queue.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"

class ug_midi_automator_out : public ug_module<ug_midi_automator_out>, public ControllerOutput {
 public:
  enum : int32_t {  // plug numbers
    PN_MIDI_OUT = 0,
    PN_HIDDEN_INPUT = 1,
  };

  ug_midi_automator_out() { set_process_routine(&ug_midi_automator_out::process_sleep); }
  void list_interface(std::vector<InterfaceObject>& rows) override;
  void open() override;
  // Render: only while open and wired; a message older than the last one sent or than the
  // module's clock is dropped, so the records leave in the order the controls made them.
  void send_controller(uint32_t time, uint32_t message) override;

 private:
  midi_output out_;
  // Bound to "Hidden Input" and never read: that wire only orders the modules.
  midi_input hidden_in_;
  uint32_t last_time_ = 0;
  UPlug* out_plug_ = nullptr;  // "MIDI Out", found at open
};
