#include "modules/sound/adsr.h"

ug_adsr::ug_adsr() {
  fixed_levels[SEG_ATTACK] = 1.0f;
  fixed_levels[SEG_RELEASE] = 0.0f;
  sustain_segment = SEG_DECAY;
  end_segment = SEG_RELEASE;
  segment_count = 3;
}

void ug_adsr::list_interface(std::vector<InterfaceObject>& rows) {
  rows.emplace_back(nullptr, typeid(float), "Gate", DR_IN, DT_FSAMPLE, "1", "", IO_POLYPHONIC_INPUT,
                    "Triggers the Attack phase when greater then 0 V ");
  rows.emplace_back(nullptr, typeid(float), "Attack", DR_IN, DT_FSAMPLE, "0", "", IO_POLYPHONIC_INPUT,
                    "Controls the rate of the attack, 0 V is quickest, 10 V slowest");
  rows.emplace_back(nullptr, typeid(float), "Decay", DR_IN, DT_FSAMPLE, "5", "", IO_POLYPHONIC_INPUT,
                    "The Decay rate");
  rows.emplace_back(nullptr, typeid(float), "Sustain", DR_IN, DT_FSAMPLE, "7", "", IO_POLYPHONIC_INPUT,
                    "The 'hold' level, while the gate is high (key is down)");
  rows.emplace_back(nullptr, typeid(float), "Release", DR_IN, DT_FSAMPLE, "4", "", IO_POLYPHONIC_INPUT,
                    "The Release rate");
  rows.emplace_back(nullptr, typeid(float), "Overall Level", DR_IN, DT_FSAMPLE, "10", "", IO_POLYPHONIC_INPUT,
                    "Controls the overall output level.  Handy for adding Velocity sensitivity");
  rows.emplace_back(nullptr, typeid(float), "Signal Out", DR_OUT, DT_FSAMPLE, "0", "", 0, "");
}

void ug_adsr::open() {
  rate_plugs[SEG_ATTACK] = get_plug(PN_ATTACK);
  rate_plugs[SEG_DECAY] = get_plug(PN_DECAY);
  rate_plugs[SEG_RELEASE] = get_plug(PN_RELEASE);
  level_plugs[SEG_ATTACK] = nullptr;
  level_plugs[SEG_DECAY] = get_plug(PN_SUSTAIN);
  level_plugs[SEG_RELEASE] = nullptr;
  ug_envelope_base::open();
}
