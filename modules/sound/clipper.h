// "Clipper": holds a signal between a high and a low limit. With every input static it writes
// one value for a block and sleeps. Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ug_base.h"

class ug_clipper : public ug_module<ug_clipper> {
 public:
  enum : int32_t {  // plug numbers
    PN_SIGNAL_IN = 0,
    PN_HI_LIMIT = 1,
    PN_LO_LIMIT = 2,
    PN_SIGNAL_OUT = 3,
  };

  void list_interface(std::vector<InterfaceObject>& rows) override;
  void open() override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render: above the high limit gives it, else below the low limit gives that.
  static float clip(float x, float hi, float lo) {
    if (x > hi) return hi;
    return x < lo ? lo : x;
  }

  // Render, as are the routines below.
  void process_streaming(int32_t offset, int32_t count);
  void process_static(int32_t offset, int32_t count);

 private:
  float* signal_in_ = nullptr;
  float* signal_out_ = nullptr;
  float* hi_limit_ = nullptr;
  float* lo_limit_ = nullptr;
};
