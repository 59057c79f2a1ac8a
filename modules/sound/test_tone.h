// "1 KHz Tone": a fixed 1000 Hz sine of 5 V amplitude on one output, a reference signal. It
// streams from open on and never sleeps. Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ug_base.h"

class ug_test_tone : public ug_module<ug_test_tone> {
 public:
  enum : int32_t {  // plug numbers
    PN_SIGNAL_OUT = 0,
  };

  ug_test_tone() { set_process_routine(&ug_test_tone::process); }
  void list_interface(std::vector<InterfaceObject>& rows) override;
  void open() override;

  // Render.
  void process(int32_t offset, int32_t count);

  float angle = 0.0f;
  float step = 0.0f;

 private:
  float* out_ = nullptr;
};
