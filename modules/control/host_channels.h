// What the two host port modules share: the host's channel pointers for a span, and the count and
// registry they find through the module.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/ug_base.h"

class HostPortRegistry;

// The host's channel pointers for one span, one per connected audio plug of a port module. Each
// pointer moves on as the span is rendered piece by piece, so the whole span is copied once.
class host_channel_array {
 public:
  // At open: n null pointers.
  void allocate(int32_t n);
  // Render: the first n of the host's pointers; channels the host does not give stay null.
  void assign(float* const* channels, int32_t channel_count);

  int32_t size() const { return size_; }
  float*& operator[](int32_t k) { return pointers_[k]; }

 private:
  std::unique_ptr<float*[]> pointers_;
  int32_t size_ = 0;
};

// Plugs of a running port module: 0 the MIDI plug, then one audio plug per host channel, then the
// spare audio plug; host_audio_plugs is the number of audio plugs.
int32_t host_channel_count(const ug_base& port, int32_t host_audio_plugs);
// The effect's registry of port modules, reached through the module's audio master; may be null.
HostPortRegistry* host_port_registry(const ug_base& port);
