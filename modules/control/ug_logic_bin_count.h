// "Binary Counter": counts rising clock edges and shows the count's low eight bits on "B0" ...
// "B7"; "Reset" clears it and holds it at 0 while high. Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/control/ug_logic_complex.h"

class ug_logic_Bin_Count : public ug_module<ug_logic_Bin_Count, ug_logic_complex> {
 public:
  enum : int32_t {  // plug numbers
    PN_CLOCK = 0,
    PN_RESET = 1,
    PN_B0 = 2,
  };
  static constexpr int32_t kBits = 8;

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Render.
  void evaluate() override;

 private:
  bool clock_level_ = false;
  bool reset_level_ = false;
  uint32_t count_ = 0;  // wraps rather than overflows
};
