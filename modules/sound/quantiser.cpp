/*
 * Rounds a signal to multiples of a step by adding half a step, dividing, taking the floor and
 * multiplying back. The three loops share this rule and differ in which input they read once per
 * stretch instead of per sample. Each passes the step through usable_step() first, which replaces
 * a zero, negative or NaN step before it can be divided by.
 */
#include "modules/sound/quantiser.h"

#include <cmath>

namespace {

// Render.
float usable_step(float s) { return s > ug_quantiser::kSmallestStep ? s : ug_quantiser::kSmallestStep; }

// Render: the multiple of s nearest to x.
float quantise(float x, float s) { return s * std::floor((x + s * 0.5f) / s); }

}  // namespace

void ug_quantiser::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_SIGNAL_IN, "Signal In").in().audio(&input1_).value("0").flags(IO_POLYPHONIC_INPUT));
  rows.push_back(plug_row(PN_STEP_SIZE, "Step Size")
                     .in()
                     .audio(&input2_)
                     .value("1")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Quantisation step size in Volts"));
  rows.push_back(plug_row(PN_SIGNAL_OUT, "Signal Out").out().audio(&output_).value(""));
}

// Render.
void ug_quantiser::process_both(int32_t start, int32_t count) {
  const float* const x = input1_;
  const float* const step = input2_;
  float* const out = output_;
  for (int32_t i = start; i < start + count; ++i) out[i] = quantise(x[i], usable_step(step[i]));
}

// Render: the step's reciprocal is taken once for the stretch.
void ug_quantiser::process_second_static(int32_t start, int32_t count) {
  // The static input is read at start, which belongs to the stretch only if the stretch is not
  // empty.
  if (count <= 0) return;
  const float* const x = input1_;
  float* const out = output_;
  const float s = usable_step(input2_[start]);
  const float reciprocal = 1.0f / s;
  const float half = s * 0.5f;
  // With step 0.25, 0.375 gives 4 * 0.5 = 2 and so 0.5; -0.375 gives 4 * -0.25 = -1 and so -0.25,
  // the upper neighbour in both cases.
  for (int32_t i = start; i < start + count; ++i) out[i] = s * std::floor(reciprocal * (half + x[i]));
}

// Render.
void ug_quantiser::process_first_static(int32_t start, int32_t count) {
  if (count <= 0) return;
  const float* const step = input2_;
  float* const out = output_;
  const float x = input1_[start];
  for (int32_t i = start; i < start + count; ++i) out[i] = quantise(x, usable_step(step[i]));
}
