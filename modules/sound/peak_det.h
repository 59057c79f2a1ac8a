// "Peak Follower": follows the level of a signal, rising at the attack rate and falling at the
// decay rate (a time constant of 1 ms per volt). It streams while the engine runs. Its container
// owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ug_base.h"

class ug_peak_det : public ug_module<ug_peak_det> {
 public:
  enum : int32_t {  // plug numbers
    PN_SIGNAL_IN = 0,
    PN_ATTACK = 1,
    PN_DECAY = 2,
    PN_SIGNAL_OUT = 3,
  };

  void list_interface(std::vector<InterfaceObject>& rows) override;
  void open() override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render: the per-sample factor of a rate value (1.0 = 10 V); values up to 0.001 count as 0.001.
  float coefficient(float rate) const;

  // Render, as are the routines below.
  void process_fixed(int32_t offset, int32_t count);
  void process_modulated(int32_t offset, int32_t count);

  float current_level = 0.0f;
  float attack_coefficient = 0.0f;
  float decay_coefficient = 0.0f;

 private:
  float* signal_in_ = nullptr;
  float* attack_ = nullptr;
  float* decay_ = nullptr;
  float* signal_out_ = nullptr;
  float sample_rate_ = 0.0f;
};
