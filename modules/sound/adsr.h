// "ADSR": the attack, decay, sustain and release envelope. Attack rises to 10 V, decay falls to
// "Sustain" and holds there while the gate is high, release falls to 0 once it drops. Its
// container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/sound/envelope.h"

class ug_adsr : public ug_module<ug_adsr, ug_envelope> {
 public:
  enum : int32_t {  // plug numbers
    PN_GATE = 0,
    PN_ATTACK = 1,
    PN_DECAY = 2,
    PN_SUSTAIN = 3,
    PN_RELEASE = 4,
    PN_OVERALL_LEVEL = 5,
    PN_SIGNAL_OUT = 6,
  };
  enum : int16_t { SEG_ATTACK = 0, SEG_DECAY = 1, SEG_RELEASE = 2 };

  ug_adsr();
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Binds the segments to their rate and level plugs, then settles on the end segment.
  void open() override;
};
