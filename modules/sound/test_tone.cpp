#include "modules/sound/test_tone.h"

#include <cmath>

void ug_test_tone::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_SIGNAL_OUT, "Signal Out").out().audio(&out_).value("0").help("Output Signal"));
}

void ug_test_tone::open() {
  ug_base::open();
  set_output_state(GetClock(), get_plug(PN_SIGNAL_OUT), ST_RUN);
  angle = 0.0f;
  step = 6283.1855f / get_sample_rate();
}

// Render. The sine is taken of the sum before it is rounded to the stored angle.
void ug_test_tone::process(int32_t offset, int32_t count) {
  float a = angle;
  for (int32_t i = offset; i < offset + count; ++i) {
    const double next = static_cast<double>(a) + static_cast<double>(step);
    a = static_cast<float>(next);
    out_[i] = static_cast<float>(0.5 * std::sin(next));
    if (a > 6.283185307179586) a -= 6.2831855f;
  }
  angle = a;
}
