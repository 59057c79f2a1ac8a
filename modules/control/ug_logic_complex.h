// Base of the clocked logic modules (counters, shift register): while an input streams it scans
// the inputs sample by sample, cuts the block at every sample where an input's logic level
// changes and lets the module work out its new state at exactly that sample; its outputs step
// through immediate smart outputs, so that static inputs cost nothing. Its container owns it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/ug_base.h"
#include "modules/control/smart_output.h"

class ug_logic_complex : public ug_base {
 public:
  ug_logic_complex();

  // Engine start: one smart output per audio output, levels off.
  void allocate_sample_blocks() override;
  // Engine start: attaches the smart outputs (each writes 0 V over one block), then opens.
  void open() override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;
  // Render: an output that was still settling is written over a whole block again.
  void resume() override;

  // Render: reads the inputs at the module's clock through the module's own detector levels and
  // gives each output that changes its new value at the clock.
  virtual void evaluate() {}

  // Render: the static routine.
  void process_outputs(int32_t start, int32_t count);
  // Render: the routine while an input streams.
  void process_inputs(int32_t start, int32_t count);

 protected:
  // Rows from plug number first on: logic inputs (polyphony inputs) by name, and the outputs
  // "B0" ... "B<count - 1>".
  static void list_inputs(std::vector<InterfaceObject>& rows, int32_t first,
                          std::initializer_list<const char*> names);
  static void list_bit_outputs(std::vector<InterfaceObject>& rows, int32_t first, int32_t count);
  // Render: a new value for output k (in audio output order) at the module's clock.
  void set_output(int32_t k, bool high);
  // Render: outputs 0 ... bits - 1 show the bits of now; those that differ from old change.
  void set_changed_bits(uint32_t old, uint32_t now, int32_t bits);
  int32_t output_count() const { return output_count_; }
  // Render: moves the level on from the input plug's sample at the module's clock; true at a
  // rising edge.
  bool rises(int32_t plug, bool& level) const;
  // Render: the same; true at any change.
  bool changes(int32_t plug, bool& level) const;

 private:
  std::unique_ptr<smart_output[]> outputs_;
  int32_t output_count_ = 0;
  std::unique_ptr<bool[]> levels_;
  std::unique_ptr<const float*[]> cursors_;
  int32_t input_count_ = 0;
  bool streaming_ = false;
};
