/*
 * Sizes a port module's array of host channel pointers once, then refills it for each span without
 * allocating.
 */
#include "modules/control/host_channels.h"

#include <algorithm>

#include "engine/audio_master_interface.h"

void host_channel_array::allocate(int32_t n) {
  size_ = std::max<int32_t>(n, 0);
  pointers_.reset(new float*[size_]());
}

// Render.
void host_channel_array::assign(float* const* channels, int32_t channel_count) {
  const int32_t given = channels ? std::clamp<int32_t>(channel_count, 0, size_) : 0;
  if (given > 0) std::copy_n(channels, given, pointers_.get());
  // With size 4 and 2 channels given, entries 2 and 3 become null, so no pointer from an earlier
  // span survives.
  std::fill(pointers_.get() + given, pointers_.get() + size_, nullptr);
}

int32_t host_channel_count(const ug_base& port, int32_t host_audio_plugs) {
  return std::clamp<int32_t>(port.plug_count() - 2, 0, std::max<int32_t>(host_audio_plugs, 0));
}

HostPortRegistry* host_port_registry(const ug_base& port) {
  return port.GetMaster() ? port.GetMaster()->GetHostPorts() : nullptr;
}
