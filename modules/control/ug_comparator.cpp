/*
 * Compares two audio inputs and writes one of two levels per sample, with a process routine chosen
 * to suit which inputs are streaming. Each plug state change selects the routine again and passes
 * a state on to the output. When both inputs are static, the routine writes a constant until the
 * sleep countdown is spent and then puts the module to sleep. The levels are converted from volts
 * in every call, so a changed parameter takes effect in the next one.
 */
#include "modules/control/ug_comparator.h"

#include <algorithm>

namespace {
// Render: the two output values in signal units.
float signal_of(double volts) { return static_cast<float>(volts * 0.1); }
}  // namespace

void ug_comparator::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_INPUT_A, "Input A")
                     .in()
                     .audio(&input_a_)
                     .value("8")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("The 2 inputs are compared.  The output goes either high or low depending"));
  rows.push_back(plug_row(PN_INPUT_B, "Input B").in().audio(&input_b_).value("8").flags(IO_POLYPHONIC_INPUT));
  rows.push_back(plug_row(PN_OUTPUT, "Output").out().audio(&output_).value("0"));
  rows.push_back(plug_row(PN_HI_OUT_VAL, "Hi Out Val").parameter().real(&hi_out_val).value("5"));
  rows.push_back(plug_row(PN_LO_OUT_VAL, "Lo Out Val").parameter().real(&lo_out_val).value("-5"));
}

void ug_comparator::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
}

// Render.
void ug_comparator::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const int32_t a = get_plug(PN_INPUT_A)->state;
  const int32_t b = get_plug(PN_INPUT_B)->state;
  // One streaming input is enough to make the output stream, so the output takes the higher of the
  // two states.
  int32_t d = std::max(a, b);
  if (d < ST_RUN) {
    set_process_routine(&ug_comparator::process_static);
    // process_static sleeps once this countdown is spent; restarting it gives the new value time
    // to be written to the output first.
    reset_sleep_countdown();
    // A new output value with static inputs changes the output once: the modules it feeds must
    // read it again.
    const int32_t plug = c->to->GetIndex();
    if (plug == PN_HI_OUT_VAL || plug == PN_LO_OUT_VAL) d = ST_ONE_OFF;
  } else if (a < ST_RUN) {
    set_process_routine(&ug_comparator::process_a_static);
  } else if (b < ST_RUN) {
    set_process_routine(&ug_comparator::process_b_static);
  } else {
    set_process_routine(&ug_comparator::process_both);
  }
  get_plug(PN_OUTPUT)->SetState(time, d);
}

// Render.
void ug_comparator::process_both(int32_t start, int32_t count) {
  // With the default 5 and -5 volts these are 0.5 and -0.5.
  const float hi = signal_of(hi_out_val), lo = signal_of(lo_out_val);
  const float* const a = input_a_;
  const float* const b = input_b_;
  float* const out = output_;
  for (int32_t i = start; i < start + count; ++i) out[i] = a[i] > b[i] ? hi : lo;
}

// Render.
void ug_comparator::process_b_static(int32_t start, int32_t count) {
  // An empty span has no sample at start for the static input to be read from.
  if (count <= 0) return;
  const float hi = signal_of(hi_out_val), lo = signal_of(lo_out_val);
  const float* const a = input_a_;
  const float b = input_b_[start];
  float* const out = output_;
  for (int32_t i = start; i < start + count; ++i) out[i] = a[i] > b ? hi : lo;
}

// Render.
void ug_comparator::process_a_static(int32_t start, int32_t count) {
  if (count <= 0) return;
  const float hi = signal_of(hi_out_val), lo = signal_of(lo_out_val);
  const float a = input_a_[start];
  const float* const b = input_b_;
  float* const out = output_;
  for (int32_t i = start; i < start + count; ++i) out[i] = a > b[i] ? hi : lo;
}

// Render.
void ug_comparator::process_static(int32_t start, int32_t count) {
  if (count <= 0) return;
  const float value = input_a_[start] > input_b_[start] ? signal_of(hi_out_val) : signal_of(lo_out_val);
  std::fill_n(output_ + start, count, value);
  // Tested after the fill, so the last span is written whole even when it is longer than what was
  // left of the countdown.
  samples_before_sleep -= count;
  if (samples_before_sleep <= 0) set_process_routine(&ug_comparator::process_sleep);
}
