/*
 * Sets up the shared segment envelope with three segments. The constructor fixes the end levels
 * that have no plug, list_interface declares the inputs, and open ties segments to plugs before
 * the base starts playing. Segments play in index order, so the SEG_ numbers are also the
 * sequence.
 */
#include "modules/sound/adsr.h"

ug_adsr::ug_adsr() {
  fixed_levels[SEG_ATTACK] = 1.0f;
  fixed_levels[SEG_RELEASE] = 0.0f;
  sustain_segment = SEG_DECAY;
  end_segment = SEG_RELEASE;
  segment_count = 3;
}

void ug_adsr::list_interface(std::vector<InterfaceObject>& rows) {
  // The base's open finds "Gate", "Overall Level" and "Signal Out" by these names, so they must
  // not change.
  rows.push_back(plug_row(PN_GATE, "Gate")
                     .in()
                     .audio()
                     .value("1")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Triggers the Attack phase when greater then 0 V "));
  rows.push_back(plug_row(PN_ATTACK, "Attack")
                     .in()
                     .audio()
                     .value("0")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Controls the rate of the attack, 0 V is quickest, 10 V slowest"));
  // At 5 V the rate law gives about 0.31 s for a full 10 V sweep; falling from 10 V to 7 V takes
  // about 0.09 s.
  rows.push_back(
      plug_row(PN_DECAY, "Decay").in().audio().value("5").flags(IO_POLYPHONIC_INPUT).help("The Decay rate"));
  rows.push_back(plug_row(PN_SUSTAIN, "Sustain")
                     .in()
                     .audio()
                     .value("7")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("The 'hold' level, while the gate is high (key is down)"));
  rows.push_back(
      plug_row(PN_RELEASE, "Release").in().audio().value("4").flags(IO_POLYPHONIC_INPUT).help("The Release rate"));
  rows.push_back(plug_row(PN_OVERALL_LEVEL, "Overall Level")
                     .in()
                     .audio()
                     .value("10")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Controls the overall output level.  Handy for adding Velocity sensitivity"));
  rows.push_back(plug_row(PN_SIGNAL_OUT, "Signal Out").out().audio().value("0"));
}

void ug_adsr::open() {
  rate_plugs[SEG_ATTACK] = get_plug(PN_ATTACK);
  rate_plugs[SEG_DECAY] = get_plug(PN_DECAY);
  rate_plugs[SEG_RELEASE] = get_plug(PN_RELEASE);
  // A null level plug makes start_segment take the target from fixed_levels.
  level_plugs[SEG_ATTACK] = nullptr;
  level_plugs[SEG_DECAY] = get_plug(PN_SUSTAIN);
  level_plugs[SEG_RELEASE] = nullptr;
  // Must come last: the base's open calls start_segment, which already reads both plug arrays.
  ug_envelope_base::open();
}
