// "Thrasher": a debugging module that has its plugs and does no processing. Its container owns it.
#pragma once

#include <vector>

#include "engine/ug_base.h"

class UThrasher : public ug_base {
 public:
  enum : int32_t { PN_SIGNAL_IN = 0, PN_FREQ = 1, PN_RESONANCE = 2, PN_TEST_POINTS = 3 };

  static ug_base* create_instance() { return new UThrasher; }
  ug_base* new_instance() override { return create_instance(); }
  void list_interface(std::vector<InterfaceObject>& rows) override;

 private:
  double test_points_ = 20.0;
};
