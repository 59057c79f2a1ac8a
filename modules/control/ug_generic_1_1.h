// Base of the modules that turn one audio input into one audio output sample by sample: it lists
// the two plugs, streams while the input streams, and computes one more block and sleeps once the
// input is static. Each concrete module supplies the transfer. Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ug_base.h"

class ug_generic_1_1 : public ug_base {
 public:
  enum : int32_t {  // plug numbers
    PN_SIGNAL_IN = 0,
    PN_SIGNAL_OUT = 1,
  };

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: opens streaming.
  void open() override;
  // Render: the output takes the input's state at the same time.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render: the output samples start ... start + count - 1 from the same input samples.
  virtual void process_span(int32_t start, int32_t count) = 0;
  // Render, as is the routine below.
  void process_streaming(int32_t start, int32_t count);
  // A static input: its transfer for one more block, then asleep.
  void process_settling(int32_t start, int32_t count);

 protected:
  float* input_ = nullptr;
  float* output_ = nullptr;
};
