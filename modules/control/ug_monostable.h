// "Monostable": each time its input rises through the logic threshold while no pulse runs, it
// outputs a 5 V pulse of the length "Pulse Length" gives at that sample (10 V = 1 second, at
// least one sample); rises during a pulse are ignored. Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ug_base.h"

class ug_monostable : public ug_module<ug_monostable> {
 public:
  enum : int32_t {  // plug numbers
    PN_SIGNAL_IN = 0,
    PN_PULSE_LENGTH = 1,
    PN_SIGNAL_OUT = 2,
  };
  static constexpr uint32_t kNoPulse = 0xFFFFFFFFu;

  ug_monostable();

  void list_interface(std::vector<InterfaceObject>& rows) override;
  void open() override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render: moves the level on by the input's sample at the module's clock; starts a pulse at a
  // rise while idle.
  void check_trigger(float sample);
  // Render: at the pulse's end, also as a queued call that wakes a sleeping module.
  void end_pulse();
  // Render: the only routine.
  void process_scan(int32_t start, int32_t count);

 private:
  // Render: writes the output until the first of n samples that would change the level; there
  // the clock stands when it checks the trigger. Answers the samples written.
  int32_t scan_segment(const float* input, float* output, int32_t n);

  float* input_ = nullptr;
  float* output_ = nullptr;
  uint32_t pulse_end_ = kNoPulse;
  bool level_ = false;
  float output_value_ = 0.0f;
  int32_t input_state_ = ST_STOP;
};
