// The module that takes the patch's audio and MIDI to the host. Its container owns it; the
// effect, while the module is registered with it, hands it the host's output buffers before each
// span and drains its MIDI reader after it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/midi_queue.h"
#include "engine/ug_base.h"
#include "modules/control/ug_vst_in.h"

class ug_vst_out : public ug_module<ug_vst_out> {
 public:
  // Voice marking stops here: the host side is never polyphonic.
  ug_vst_out() { SetFlags(UGF_NO_POLYPHONY, true); }

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: registers with the effect.
  void open() override;
  // Engine stop.
  void close() override;

  // Render, before each span: the host's output channels for that span.
  void set_host_outputs(float* const* channels, int32_t channel_count);
  // Render: process routine for the host's replacing process call.
  void copy_to_host(int32_t offset, int32_t count);
  // Render: process routine for the host's accumulating process call.
  void add_to_host(int32_t offset, int32_t count);

  // What the effect drains after each span.
  midi_input& get_midi_reader() { return midi_in_; }

 private:
  // Render: hands each connected plug's samples of the piece to its host channel.
  template <class Transfer>
  void to_host(int32_t offset, int32_t count, Transfer transfer);

  midi_input midi_in_;
  host_channel_array host_outputs_;
};
