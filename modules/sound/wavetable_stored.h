// The table oscillators' wavetable sets as oscillator_wavetables::compute makes them, computed
// when the plug-in is built (tools/wavetables) and compiled in, so that a process copies them.
#pragma once

#include <cstdint>

#include "modules/sound/wavetable.h"

struct stored_wavetable {
  uint32_t selector[3];
  float entries[kWavetableEntries];
};

// Every table of the four sets, set after set in oscillator_wavetables::sets() order, each set
// from its richest table.
extern const stored_wavetable kStoredWavetables[];
extern const int32_t kStoredWavetableCounts[4];
