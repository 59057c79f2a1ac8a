// The module that brings the host's input channels and MIDI into the patch. Its container owns
// it; the effect, while the module is registered with it, hands it the host's input buffers
// before each span and pushes the host's MIDI into its queue.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/midi_queue.h"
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

class ug_vst_in : public ug_module<ug_vst_in> {
 public:
  // Room for every MIDI event of one processing call (the effect keeps at most 2048), so a dense
  // host block loses nothing while the patch drains the queue as it reads.
  static constexpr int32_t kMidiCapacity = 4096;

  ug_vst_in() { midi_out_.SetCapacity(kMidiCapacity); }
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: registers with the effect; the connected audio outputs stream from
  // the start.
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
  midi_output midi_out_;
  host_channel_array host_inputs_;
};
