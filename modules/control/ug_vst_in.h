// The module that brings the host's input channels and MIDI into the patch. Its container owns
// it; the effect, while the module is registered with it, hands it the host's input buffers
// before each span and pushes the host's MIDI into its queue.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/midi_queue.h"
#include "engine/ug_base.h"
#include "modules/control/host_channels.h"

class ug_vst_in : public ug_module<ug_vst_in> {
 public:
  // Room for every MIDI event of one processing call (the effect keeps at most 2048), so a dense
  // host block loses nothing while the patch drains the queue as it reads.
  static constexpr int32_t kMidiCapacity = 4096;

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: registers with the effect; the connected audio outputs stream from the start.
  void open() override;
  // Engine stop.
  void close() override;

  // Render, before each span: the host's input channels for that span.
  void set_host_inputs(float* const* channels, int32_t channel_count);
  // Render: process routine; a channel the host did not give reads as silence.
  void copy_host_inputs(int32_t offset, int32_t count);

  // Where the effect pushes the host's MIDI.
  midi_output& get_midi_output() { return midi_out_; }

 private:
  midi_output midi_out_{kMidiCapacity};
  host_channel_array host_inputs_;
};
