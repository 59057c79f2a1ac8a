// "Shift Register": at each rising clock edge shifts the level of "Input" into a register and
// shows its last ten bits, "B0" the newest; "Reset" clears it but does not hold the clock. Its
// container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/control/ug_logic_complex.h"

class ug_logic_shift : public ug_module<ug_logic_shift, ug_logic_complex> {
 public:
  enum : int32_t {  // plug numbers
    PN_CLOCK = 0,
    PN_INPUT = 1,
    PN_RESET = 2,
    PN_B0 = 3,
  };
  static constexpr int32_t kBits = 10;

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Render.
  void evaluate() override;

 private:
  uint32_t register_ = 0;  // shifted without a sign to run into
  bool reset_level_ = false;
  bool data_level_ = false;
  bool clock_level_ = false;
};
