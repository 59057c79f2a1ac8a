// "Thrasher": a debugging module that has its plugs and does no processing. Its container owns it.
#pragma once

#include <vector>

#include "engine/ug_base.h"

class UThrasher : public ug_module<UThrasher> {
 public:
  enum : int32_t { PN_SIGNAL_IN = 0, PN_FREQ = 1, PN_RESONANCE = 2, PN_TEST_POINTS = 3 };

  void list_interface(std::vector<InterfaceObject>& rows) override;

 private:
  double test_points_ = 20.0;
};
