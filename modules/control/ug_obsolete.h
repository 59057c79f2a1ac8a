// The DSP side of module types that old patches hold but the system no longer plays ("Switch",
// "Switch2", "Button"): each lists its old plugs, so that the patch keeps its wires, processes
// nothing, and says at engine start that it is disabled. Its container owns it.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/midi_queue.h"
#include "engine/ug_base.h"

class ug_obsolete : public ug_base {
 public:
  static constexpr std::string_view kDisabledMessage =
      " This patch contains an obsolete module, it will be disabled";

  ug_obsolete();
  // Engine start: joins the engine and reports, naming the module, that it is disabled.
  void open() override;

 protected:
  // Variables for the old MIDI plugs to bind to; nothing reads or writes them.
  midi_input midi_in_;
  midi_output midi_out_;
};
