/*
 * Blends two inputs with a pair of weights derived from the mix voltage. Plug state changes
 * refresh the weights and choose among four routines: two that work out weights per sample while
 * the mix streams, one with fixed gains, and one that also counts down to sleep. The signal, mix
 * and output buffers and the gains are inherited from the pan module; only the second input's
 * buffer is added here.
 */
#include "modules/sound/cross_fade.h"

#include <algorithm>

void ug_cross_fade::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_INPUT_A, "Input A").in().audio(&input_).value("0").flags(IO_NEVER_POLYPHONIC));
  rows.push_back(plug_row(PN_INPUT_B, "Input B").in().audio(&input_b_).value("0").flags(IO_NEVER_POLYPHONIC));
  rows.push_back(plug_row(PN_MIX, "Mix")
                     .in()
                     .audio(&pan_)
                     .value("0")
                     .list("5,-5,5,-5")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Varies the mix from +5V - Input A, to -5V - Input B"));
  rows.push_back(plug_row(PN_SIGNAL_OUT, "Signal Out").out().audio(&left_out_).value("5"));
  rows.push_back(plug_row(PN_FADE_LAW, "Fade Law")
                     .parameter()
                     .choice(&fade_law)
                     .value("1")
                     .list(kFadeLawList)
                     .help("Chooses different cross fade laws"));
}

// Render.
void ug_cross_fade::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const int32_t plug = c->to->GetIndex();
  if (plug == PN_FADE_LAW) select_law_table();
  // A law change recomputes the gains as well, since one mix voltage weighs differently under
  // another law. The modulated routines leave gain1 and gain2 alone, so they are refreshed here
  // when the mix stops streaming.
  if ((plug == PN_MIX || plug == PN_FADE_LAW) && state < ST_RUN) set_position_gains(get_plug(PN_MIX)->GetSample());
  int32_t s = std::max(get_plug(PN_INPUT_A)->state, get_plug(PN_INPUT_B)->state);
  if (get_plug(PN_MIX)->state == ST_RUN) {
    // This law uses the weights as they are, so it needs no table lookup.
    if (fade_law == FL_EQUAL_INTENSITY) set_process_routine(&ug_cross_fade::process_modulated_linear);
    else set_process_routine(&ug_cross_fade::process_modulated_table);
    // A moving mix makes the output move even when both inputs are static.
    s = ST_RUN;
  } else if (s == ST_RUN) {
    set_process_routine(&ug_cross_fade::process_fixed_gains);
  } else {
    reset_sleep_countdown();
    set_process_routine(&ug_cross_fade::process_static);
  }
  set_output_state(time, get_plug(PN_SIGNAL_OUT), s);
}

// Render.
void ug_cross_fade::process_fixed_gains(int32_t offset, int32_t count) {
  const float* const a = input_;
  const float* const b = input_b_;
  float* const out = left_out_;
  const float g1 = gain1;
  const float g2 = gain2;
  for (int32_t i = offset; i < offset + count; ++i) out[i] = g2 * a[i] + g1 * b[i];
}

// Render.
void ug_cross_fade::process_static(int32_t offset, int32_t count) {
  // Static inputs still need their value written across the output until the countdown ends; a
  // later plug change restarts both.
  process_fixed_gains(offset, count);
  samples_before_sleep -= count;
  if (samples_before_sleep <= 0) set_process_routine(&ug_cross_fade::process_sleep);
}

// Render: the weights of each sample's mix, read from the law table or linear.
template <bool Table>
void ug_cross_fade::run_modulated(int32_t offset, int32_t count) {
  const float* const a = input_;
  const float* const b = input_b_;
  const float* const mix = pan_;
  float* const out = left_out_;
  for (int32_t i = offset; i < offset + count; ++i) {
    // w is the share of Input B: 0 at +5 V, 1 at -5 V. With w = 0.25 the linear form gives 0.75 A
    // + 0.25 B; the table form passes both shares through the law.
    const float w = position_weight(mix[i]);
    out[i] = (Table ? law(1.0f - w) : 1.0f - w) * a[i] + (Table ? law(w) : w) * b[i];
  }
}

void ug_cross_fade::process_modulated_table(int32_t offset, int32_t count) { run_modulated<true>(offset, count); }
void ug_cross_fade::process_modulated_linear(int32_t offset, int32_t count) {
  run_modulated<false>(offset, count);
}
