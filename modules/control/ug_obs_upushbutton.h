// "Button" of old patches: its plugs, disabled (see ug_obsolete). Its container owns it.
#pragma once

#include <vector>

#include "modules/control/ug_obsolete.h"

class ug_obs_UPushButton : public ug_module<ug_obs_UPushButton, ug_obsolete> {
 public:
  void list_interface(std::vector<InterfaceObject>& rows) override;

 private:
  int16_t channel_ = 0;
  int16_t controller_id_ = 11;
  bool ignore_program_change_ = false;
  int16_t nrpn_ = 0;
  bool toggle_ = false;
};
