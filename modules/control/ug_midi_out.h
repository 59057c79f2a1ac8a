// "MIDI Out": hands the messages on its input to the IO manager's live MIDI output. In the
// plug-in no live output runs, so they are discarded. Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/midi_queue.h"
#include "engine/ug_base.h"

class UIoManager;

class ug_midi_out : public ug_module<ug_midi_out> {
 public:
  enum : int32_t { PN_MIDI_IN = 0 };

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: registers as a live MIDI output.
  void open() override;
  // Render: every waiting record goes to the IO manager.
  void process_block(int32_t count) override;

 private:
  midi_input in_;
  UIoManager* io_ = nullptr;
};
