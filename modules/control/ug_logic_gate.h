// Base of the gates with any number of inputs ("AND Gate", "OR Gate", ...): reads each wired
// "Input" as a logic level, writes 5 V or 0 V sample by sample, and sends each change of the
// output as a one-off state change at the sample where an input crossed its threshold. Its
// container owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ug_base.h"

class ug_logic_gate : public ug_base {
 public:
  enum : int32_t {  // plug numbers
    PN_OUTPUT = 0,
    PN_FIRST_INPUT = 1,  // one plug per wired "Input" from here on
  };

  ug_logic_gate();

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: one level and one state per input.
  void allocate_sample_blocks() override;
  void open() override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;
  // Voice set-up: the inputs are made by the document, one per wired plug, without the flag of
  // their row; any of them reached from the voice's note source makes the gate polyphonic.
  bool has_polyphony_input() override;

  // Render: the gate's function of the input levels.
  virtual bool combine() const = 0;
  // Render: the only routine.
  void process_scan(int32_t start, int32_t count);

 protected:
  int32_t input_count_ = 0;
  std::unique_ptr<bool[]> levels_;

 private:
  // Render: true when the output changed at t.
  bool update_output(uint32_t t);

  std::unique_ptr<int32_t[]> states_;
  int32_t highest_state_ = ST_STOP;
  std::unique_ptr<const float*[]> cursors_;
  float output_value_ = 0.0f;
  float* output_ = nullptr;
};
