// "8 Stage Env": the segment envelope with eight segments, each with its own rate and end-level
// input, and two list inputs that choose the segment to sustain at and the segment to end at. Its
// container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/sound/envelope.h"

class ug_8_stage : public ug_module<ug_8_stage, ug_envelope> {
 public:
  enum : int32_t {  // plug numbers: "Rate i" is PN_RATE_0 + 2 i, "Level i" PN_LEVEL_0 + 2 i
    PN_GATE = 0,
    PN_RATE_0 = 1,
    PN_LEVEL_0 = 2,
    PN_OVERALL_LEVEL = 17,
    PN_SIGNAL_OUT = 18,
    PN_SUS_SEG = 19,
    PN_END_SEG = 20,
  };
  static constexpr int16_t kLastSegment = 7;

  ug_8_stage();
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Binds segment i to "Rate i" and "Level i", then settles on the end segment.
  void open() override;
  // Render: "Sus Seg" and "End Seg" are taken as they come, within the eight segments.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;
  // Render: an "End Seg" lowered below the segment playing ends the envelope there.
  void next_segment() override;
  // Render.
  void start_segment() override;

 private:
  void keep_choices_in_range();
};
