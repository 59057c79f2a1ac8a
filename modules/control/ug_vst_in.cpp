/*
 * Copies the host's input channels into the module's audio outputs, piece by piece.
 * set_host_inputs must supply fresh pointers before each span, because copy_host_inputs moves them
 * forward as it reads.
 */
#include "modules/control/ug_vst_in.h"

#include <algorithm>

#include "engine/host_port_registry.h"

void ug_vst_in::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row("MIDI Out").out().midi(&midi_out_).value("0"));
  rows.push_back(plug_row("Audio").out().audio().flags(IO_AUTODUPLICATE));
}

// Engine start.
void ug_vst_in::open() {
  if (HostPortRegistry* ports = host_port_registry(*this)) ports->SetInputModule(this);
  set_process_routine(&ug_vst_in::copy_host_inputs);
  ug_base::open();
  // Plug 0 is "MIDI Out", so the loop below starts at plug 1 for the first audio channel.
  const int32_t channels = host_channel_count(*this, get_num_audio_outputs());
  host_inputs_.allocate(channels);
  // The host's input changes every sample: whatever it feeds must run continuously.
  for (int32_t k = 1; k <= channels; ++k) set_output_state(GetClock(), get_plug(k), ST_RUN);
}

// Engine stop.
void ug_vst_in::close() {
  if (HostPortRegistry* ports = host_port_registry(*this)) ports->SetInputModule(nullptr);
  ug_base::close();
}

// Render.
void ug_vst_in::set_host_inputs(float* const* channels, int32_t channel_count) {
  host_inputs_.assign(channels, channel_count);
}

// Render.
void ug_vst_in::copy_host_inputs(int32_t offset, int32_t count) {
  for (int32_t k = 0; k < host_inputs_.size(); ++k) {
    float* block = get_output_data(k) + offset;
    // A reference, so the advance below lasts until the next piece. After a piece of 32 samples
    // the pointer already stands at sample 32, which is why offset applies to the block only.
    float*& host = host_inputs_[k];
    if (!host) {
      std::fill_n(block, count, 0.0f);
      continue;
    }
    std::copy_n(host, count, block);
    host += count;
  }
}
