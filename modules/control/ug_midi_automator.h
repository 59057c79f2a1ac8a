// The DSP side of "MIDI Automator": hands every control change of its channel on "MIDI In" to its
// container, which moves the controls filed under that controller. Its "MIDI Out" is routed to
// the output module made beside it (ug_midi_automator_out). Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/midi_queue.h"
#include "modules/control/ug_midi_device.h"

class ug_midi_automator : public ug_module<ug_midi_automator, ug_midi_device> {
 public:
  enum : int32_t {  // plug numbers
    PN_CHANNEL = 0,
    PN_MIDI_IN = 1,
    PN_MIDI_OUT = 2,
    PN_HIDDEN_OUTPUT = 3,
  };

  ug_midi_automator();
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Render: sleeps while nothing waits on "MIDI In".
  void process_block(int32_t count) override;
  // Render: a control change of the channel goes to the container's controller routing.
  void on_midi_message(uint32_t time, uint32_t message) override;

 private:
  // Neither ring receives records: "MIDI Out" is a proxy of the output module's plug, and
  // "Hidden Output" only places the module before the controls in the execution order.
  midi_output out_;
  midi_output hidden_out_;
};
