// The summing modules graph building puts in front of an input fed by several outputs: "Float
// Adder" adds audio signals, "MIDI Adder2" merges MIDI streams in time order. Their one input
// accepts any number of connections. The container that asked for them owns them.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/input_array.h"
#include "engine/midi_queue.h"
#include "engine/sample_block.h"
#include "engine/ug_base.h"

class ug_adder : public ug_module<ug_adder> {
 public:
  static constexpr std::string_view type_name = "Float Adder";
  ug_adder();
  ~ug_adder() override;
  void list_interface(std::vector<InterfaceObject>& rows) override;
  void allocate_sample_blocks() override;
  void open() override;
  // Render: records the input's state and settles the output's, at a cost that does not grow
  // with the number of inputs; the sums follow before the next stretch is rendered.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render, as are the routines below.
  void settle_output(uint32_t time);
  // Rebuilds the constant and the streaming buffers from the inputs' states, installs the
  // routine they call for and renders the stretch with it.
  void process_refresh(int32_t offset, int32_t count);
  void process_sum(int32_t offset, int32_t count);
  void process_sum_constant(int32_t offset, int32_t count);
  void process_constant(int32_t offset, int32_t count);

  const InputArray_Float& inputs() const { return input_array_; }

 protected:
  float constant_ = 0.0f;
  // Streaming inputs' buffers, room for one per connection made before open.
  std::vector<float*> streaming_;
  int32_t streaming_count_ = 0;
  int32_t last_state_sent_ = ST_STOP;
  InputArray_Float input_array_;
  USampBlock output_block_;
  float* out_ = nullptr;
};

class ug_adder_midi : public ug_module<ug_adder_midi> {
 public:
  static constexpr std::string_view type_name = "MIDI Adder2";
  ug_adder_midi();
  ~ug_adder_midi() override;
  void list_interface(std::vector<InterfaceObject>& rows) override;
  void allocate_sample_blocks() override;
  // Render: merges every waiting record before the base protocol runs the piece.
  void process_block(int32_t count) override;

  const InputArray_Midi2& inputs() const { return input_array_; }
  midi_output& output() { return output_; }

 private:
  InputArray_Midi2 input_array_;
  midi_output output_;
};

// A summer for the datatype ("Float Adder" for audio, "MIDI Adder2" for MIDI) with its plugs and
// blocks ready to wire; null for any other datatype. Engine start or GUI, never render.
std::unique_ptr<ug_base> make_summer(int32_t datatype, AudioMasterInterface* master);
