// "MIDI In": brings the messages of the live MIDI input device into the patch on "MIDI Data".
// The IO manager hands each device message to receive; in the plug-in no device is opened, so
// the module stays silent. Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/midi_queue.h"
#include "engine/ug_base.h"
#include "modules/control/spsc_ring.h"

class ug_midi_in : public ug_module<ug_midi_in> {
 public:
  enum : int32_t { PN_MIDI_DATA = 0 };
  static constexpr uint32_t kDeviceRecords = 400;
  static constexpr uint32_t kActiveSensing = 0xFE;

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: registers as the engine's one live MIDI input.
  void open() override;
  // Render.
  void process_block(int32_t count) override;

  // The device's thread (one writer), the time already on the engine's clock: false when the
  // device ring is full and the message was dropped.
  bool receive(const midi_fifo_record& record) { return device_.Push(record); }

 private:
  midi_output out_;
  spsc_ring<midi_fifo_record, kDeviceRecords> device_;
};
