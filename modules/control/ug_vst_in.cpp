#include "modules/control/ug_vst_in.h"

#include <algorithm>

#include "engine/audio_master_interface.h"
#include "engine/host_port_registry.h"

void host_channel_array::allocate(int32_t n) {
  size_ = std::max<int32_t>(n, 0);
  pointers_.reset(new float*[size_]());
}

// Render.
void host_channel_array::assign(float* const* channels, int32_t channel_count) {
  const int32_t given = channels ? std::clamp<int32_t>(channel_count, 0, size_) : 0;
  if (given > 0) std::copy_n(channels, given, pointers_.get());
  std::fill(pointers_.get() + given, pointers_.get() + size_, nullptr);
}

int32_t host_channel_count(const ug_base& port, int32_t host_audio_plugs) {
  return std::clamp<int32_t>(port.plug_count() - 2, 0, std::max<int32_t>(host_audio_plugs, 0));
}

HostPortRegistry* host_port_registry(const ug_base& port) {
  return port.GetMaster() ? port.GetMaster()->GetHostPorts() : nullptr;
}


void ug_vst_in::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row("MIDI Out").out().midi(&midi_out_).value("0"));
  rows.push_back(plug_row("Audio").out().audio().flags(IO_AUTODUPLICATE));
}

// Engine start.
void ug_vst_in::open() {
  if (HostPortRegistry* ports = host_port_registry(*this)) ports->SetInputModule(this);
  set_process_routine(&ug_vst_in::copy_host_inputs);
  ug_base::open();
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
    float*& host = host_inputs_[k];
    if (!host) {
      std::fill_n(block, count, 0.0f);
      continue;
    }
    std::copy_n(host, count, block);
    host += count;
  }
}
