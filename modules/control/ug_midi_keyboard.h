// "KeyBoard": the DSP side of the keyboard on the panel. The panel posts key-down and key-up
// messages to it, and it sends them as notes on "MIDI Out" at the start of the next span. Its
// container owns it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/midi_queue.h"
#include "engine/ug_base.h"

class ug_midi_keyboard : public ug_module<ug_midi_keyboard> {
 public:
  enum : int32_t { PN_CHANNEL = 0, PN_MIDI_OUT = 1 };
  enum : int32_t { CODE_KEY_DOWN = 3, CODE_KEY_UP = 4 };
  // Keys pressed between two spans beyond this many are dropped.
  static constexpr int32_t kPendingKeys = 128;

  ug_midi_keyboard() { set_process_routine(&ug_midi_keyboard::process_sleep); }
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Render: a key from the panel (value: the note) waits for the next span.
  void OnUiNotify(int32_t code, int32_t value) override;

  // Render: the process routine while keys wait.
  void process_span(int32_t start, int32_t count);

 private:
  std::array<uint32_t, kPendingKeys> pending_{};
  int32_t pending_count_ = 0;
  midi_output out_;
  int16_t channel_ = 0;
};
