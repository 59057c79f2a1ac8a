// "Freq Response Test": the plugs of the frequency response measurement, which never joins the
// engine's run list. Its container owns it.
#pragma once

#include <vector>

#include "engine/ug_base.h"

class UFreqResp : public ug_module<UFreqResp> {
 public:
  enum : int32_t { PN_SIGNAL_IN = 0, PN_OSC_FREQ = 1, PN_FLT_FREQ = 2, PN_TEST_POINTS = 3 };

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: nothing; the module never processes.
  void open() override {}

 private:
  double test_points_ = 20.0;
};
