// "Sample and Hold": takes its input at each rising edge of "Hold" (above 0 V after being at or
// below it) and holds it until the next. It runs while the engine runs. Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ug_base.h"

class ug_sample_hold : public ug_module<ug_sample_hold> {
 public:
  enum : int32_t {  // plug numbers
    PN_AUDIO = 0,
    PN_HOLD = 1,
    PN_OUTPUT = 2,
  };

  void list_interface(std::vector<InterfaceObject>& rows) override;
  void open() override;
  // Render: the output changes only when "Hold" does.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render.
  void process(int32_t offset, int32_t count);

  // Set once "Hold" has been at or below 0 V: the next sample above takes the input.
  bool armed = false;
  float held = 0.0f;

 private:
  const float* audio_ = nullptr;
  const float* hold_ = nullptr;
  float* output_ = nullptr;
};
