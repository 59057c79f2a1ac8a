/*
 * Extends the shared segment envelope to eight segments whose rates and levels all come from
 * plugs, with selectable sustain and end points. open binds the plugs and hands over to the base,
 * which then drives playback through the overridden next_segment and start_segment. Those
 * overrides keep the two chosen numbers usable before the base indexes its arrays with them.
 */
#include "modules/sound/eight_stage.h"

#include <string>

namespace {

constexpr const char* kRateHelp = "Segment rate ( 0 - fastest, 10 - slowest )";
constexpr const char* kLevelHelp = "End level    (0 - 10V)";
constexpr const char* kRateDefaults[] = {"2", "5", "6", "3", "6", "6", "6", "6"};
// With the default choices the level rises to 10 V, falls to 6 V, climbs to 8 V and holds, then
// passes 2 V on its way to 0 after the gate drops.
constexpr const char* kLevelDefaults[] = {"10", "6", "8", "2", "0", "0", "0", "0"};

int16_t within_segments(int16_t segment) {
  if (segment < 0) return 0;
  return segment > ug_8_stage::kLastSegment ? ug_8_stage::kLastSegment : segment;
}

}  // namespace

ug_8_stage::ug_8_stage() {
  // The same values as the list plugs' defaults, because the base's open reads end_segment before
  // those plugs report.
  sustain_segment = 2;
  end_segment = 4;
  segment_count = kLastSegment + 1;
}

void ug_8_stage::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_GATE, "Gate")
                     .in()
                     .audio()
                     .value("1")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Triggers the Attack phase when greater then 0 V "));
  // Rates and levels alternate: segment 3 has plugs 7 and 8, segment 7 plugs 15 and 16, just below
  // "Overall Level" at 17.
  for (int32_t i = 0; i <= kLastSegment; ++i) {
    const std::string digit = std::to_string(i);
    rows.push_back(plug_row(PN_RATE_0 + 2 * i, "Rate " + digit)
                       .in()
                       .audio()
                       .value(kRateDefaults[i])
                       .flags(IO_POLYPHONIC_INPUT)
                       .help(kRateHelp));
    rows.push_back(plug_row(PN_LEVEL_0 + 2 * i, "Level " + digit)
                       .in()
                       .audio()
                       .value(kLevelDefaults[i])
                       .flags(IO_POLYPHONIC_INPUT)
                       .help(kLevelHelp));
  }
  rows.push_back(plug_row(PN_OVERALL_LEVEL, "Overall Level")
                     .in()
                     .audio()
                     .value("10")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Controls the overall output level.  Handy for adding Velocity sensitivity"));
  rows.push_back(plug_row(PN_SIGNAL_OUT, "Signal Out").out().audio().value("0"));
  rows.push_back(plug_row(PN_SUS_SEG, "Sus Seg")
                     .in()
                     .choice(&sustain_segment)
                     .value("2")
                     .list("range 0,7")
                     .help("Which segment to 'hold' at until key is released"));
  rows.push_back(plug_row(PN_END_SEG, "End Seg")
                     .in()
                     .choice(&end_segment)
                     .value("4")
                     .list("range 0,7")
                     .help("Which segment to stop at, subsequent segments are ignored."));
}

void ug_8_stage::open() {
  segment_count = kLastSegment + 1;
  for (int32_t i = 0; i <= kLastSegment; ++i) {
    rate_plugs[i] = get_plug(PN_RATE_0 + 2 * i);
    level_plugs[i] = get_plug(PN_LEVEL_0 + 2 * i);
  }
  // Comes after the binding because it starts the end segment, which reads these plugs.
  ug_envelope_base::open();
}

// Render. A patch may hold any number in the list plugs; the segment arrays have eight entries.
void ug_8_stage::keep_choices_in_range() {
  end_segment = within_segments(end_segment);
  // No upper bound is needed: this number is only compared, never used as an index, and one past
  // the end segment just means no hold. A negative one would match the -1 that a gate start sets,
  // and next_segment would then stay there instead of advancing to 0.
  if (sustain_segment < 0) sustain_segment = 0;
}

// Render.
void ug_8_stage::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const int32_t plug = c->to->GetIndex();
  if (plug == PN_SUS_SEG || plug == PN_END_SEG) {
    keep_choices_in_range();
    // The playing segment is not restarted; the new choice counts at the next segment or gate
    // change.
    return;
  }
  ug_envelope::on_plug_state_change(time, c, state);
}

// Render. The list values arrive with the plugs' first state changes, after the envelope has
// settled on the end segment it found then.
void ug_8_stage::start_segment() {
  keep_choices_in_range();
  // If open found an end segment of 12, the line above makes it 7 but current_segment is still 12,
  // outside the arrays.
  if (current_segment > kLastSegment) current_segment = end_segment;
  ug_envelope::start_segment();
}

// Render.
void ug_8_stage::next_segment() {
  // The base tests only for equality with the end segment and would count on past it. If "End Seg"
  // drops from 4 to 1 during segment 3, that segment finishes; the zero increment then makes
  // start_segment hold at "Level 3".
  if (current_segment > end_segment) {
    increment = 0.0f;
    forced_release = false;
    start_segment();
    return;
  }
  ug_envelope::next_segment();
}
