// "Peak Meter": follows the positive peak of "Signal in" and reports it six times a second to its
// panel bar graph, in decibels (a peak of 5 V reads 90) or linearly (5 V reads 50). The reading
// rises at once and falls by at most 20 per report; once it has settled on a static input the
// module sleeps until a plug changes. Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/control/ug_led.h"

class ug_peak_meter : public ug_module<ug_peak_meter, ug_led> {
 public:
  enum : int32_t {  // plug numbers
    PN_SIGNAL_IN = 0,
    PN_RESPONSE = 1,
  };

  ug_peak_meter();
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Render: a new "Response" is shown at the next report, whether the input streams or not.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render: the process routine while measuring.
  void follow_peak(int32_t offset, int32_t count);

 private:
  // Render.
  void peak_report();
};
