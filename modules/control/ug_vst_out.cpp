#include "modules/control/ug_vst_out.h"

#include "engine/finite_samples.h"
#include "engine/host_port_registry.h"
#include "engine/sample_block.h"

namespace {
// What a plug reads whose wire the graph build left out (its source is muted).
constexpr float kSilence[kEngineBlockSize] = {};
}  // namespace

void ug_vst_out::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row("MIDI In").in().midi(&midi_in_).value("0"));
  rows.push_back(plug_row("Audio").in().audio().flags(IO_AUTODUPLICATE));
}

// Engine start.
void ug_vst_out::open() {
  if (HostPortRegistry* ports = host_port_registry(*this)) ports->SetOutputModule(this);
  ug_base::open();
  set_process_routine(&ug_vst_out::copy_to_host);
  host_outputs_.allocate(host_channel_count(*this, get_num_audio_inputs()));
}

// Engine stop.
void ug_vst_out::close() {
  if (HostPortRegistry* ports = host_port_registry(*this)) ports->SetOutputModule(nullptr);
  ug_base::close();
}

// Render.
void ug_vst_out::set_host_outputs(float* const* channels, int32_t channel_count) {
  host_outputs_.assign(channels, channel_count);
}

// Render.
template <class Transfer>
void ug_vst_out::to_host(int32_t offset, int32_t count, Transfer transfer) {
  for (int32_t k = 0; k < host_outputs_.size(); ++k) {
    float*& host = host_outputs_[k];
    if (!host) continue;
    const float* block = get_input_data(k);
    transfer((block ? block : kSilence) + offset, count, host);
    host += count;
  }
}

// Render. An infinity or a NaN that a module made (a division by 0 V) never reaches the host,
// where it would spoil the whole mix: it goes out as 0. One scan per piece finds it.
void ug_vst_out::copy_to_host(int32_t offset, int32_t count) {
  to_host(offset, count, [](const float* from, int32_t n, float* to) {
    if (!copy_all_finite(from, n, to)) zero_non_finite(to, n);
  });
}

// Render: as copy_to_host, and what the host's buffer held already stays as it was.
void ug_vst_out::add_to_host(int32_t offset, int32_t count) {
  to_host(offset, count, [](const float* from, int32_t n, float* to) {
    if (all_finite(from, n)) {
      for (int32_t i = 0; i < n; ++i) to[i] += from[i];
    } else {
      for (int32_t i = 0; i < n; ++i) to[i] += finite_or_zero(from[i]);
    }
  });
}
