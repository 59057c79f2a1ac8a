// "Switch2" of old patches: its plugs, disabled (see ug_obsolete). Its container owns it.
#pragma once

#include <vector>

#include "modules/control/ug_obsolete.h"

class ug_obs_USwitch2_v1 : public ug_module<ug_obs_USwitch2_v1, ug_obsolete> {
 public:
  void list_interface(std::vector<InterfaceObject>& rows) override;

 private:
  int16_t choice_ = 0;
};
