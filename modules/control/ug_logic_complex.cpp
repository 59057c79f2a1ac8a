/*
 * Drives a derived module's evaluate() from two routines. A plug's state change picks one: with an
 * input streaming, process_inputs() scans the block and has process_outputs() write the spans
 * between level changes; with static inputs, evaluate() runs once at the event and
 * process_outputs() alone runs until the outputs have settled. evaluate() reads its inputs through
 * rises() and changes(), which sample at the module's clock, and passes results to set_output(),
 * which stamps them with the same clock. So clock_ must stand at the changing sample whenever
 * evaluate() is called.
 */
#include "modules/control/ug_logic_complex.h"

#include <string>

#include "modules/control/logic_level.h"

ug_logic_complex::ug_logic_complex() { set_process_routine(&ug_logic_complex::process_outputs); }

void ug_logic_complex::list_inputs(std::vector<InterfaceObject>& rows, int32_t first,
                                   std::initializer_list<const char*> names) {
  // Names get consecutive plug numbers, so their order must match the module's PN_ values.
  for (const char* name : names) rows.push_back(plug_row(first++, name).in().audio().flags(IO_POLYPHONIC_INPUT));
}

void ug_logic_complex::list_bit_outputs(std::vector<InterfaceObject>& rows, int32_t first, int32_t count) {
  for (int32_t k = 0; k < count; ++k) rows.push_back(plug_row(first + k, "B" + std::to_string(k)).out().audio());
}

void ug_logic_complex::allocate_sample_blocks() {
  ug_base::allocate_sample_blocks();
  input_count_ = get_num_audio_inputs();
  // make_unique zeroes the array, so each level starts off.
  levels_ = std::make_unique<bool[]>(input_count_);
  cursors_ = std::make_unique<const float*[]>(input_count_);
  output_count_ = get_num_audio_outputs();
  outputs_ = std::make_unique<smart_output[]>(output_count_);
}

void ug_logic_complex::open() {
  int32_t k = 0;
  for (int32_t i = 0; i < plug_count() && k < output_count_; ++i) {
    UPlug* p = get_plug(i);
    // Only audio outputs take a slot: with two inputs in front, plug 2 becomes output 0.
    if (p->direction != DR_OUT || p->datatype != DT_FSAMPLE) continue;
    outputs_[k].attach(p);
    // Logic outputs step; they never glide.
    outputs_[k++].set_mode(smart_output::MODE_IMMEDIATE);
  }
  feed_unwired_audio_inputs();
  ug_base::open();
}

// Render.
void ug_logic_complex::resume() {
  ug_base::resume();
  for (int32_t k = 0; k < output_count_; ++k) outputs_[k].rearm();
}

// Render.
void ug_logic_complex::set_output(int32_t k, bool high) {
  // An output that does not exist is ignored; the step counter asks for output 0 even when it has
  // none.
  if (k >= 0 && k < output_count_) outputs_[k].set_value(clock_, high ? kLogicHigh : kLogicLow);
}

// Render.
void ug_logic_complex::set_changed_bits(uint32_t old, uint32_t now, int32_t bits) {
  // XOR marks the bits that differ: from 3 (011) to 4 (100) all three change, so outputs 0 and 1
  // fall and output 2 rises.
  const uint32_t changed = old ^ now;
  for (int32_t k = 0; k < bits; ++k)
    if (changed & (1u << k)) set_output(k, (now >> k) & 1u);
}

// Render.
bool ug_logic_complex::changes(int32_t plug, bool& level) const {
  return logic_level_with_hysteresis(get_plug(plug)->GetSample(), level);
}

// Render.
bool ug_logic_complex::rises(int32_t plug, bool& level) const { return changes(plug, level) && level; }

// Render.
void ug_logic_complex::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  wake();
  // The states of all inputs are looked at, not just the event's, because another input may still
  // be streaming when this one stops.
  for (int32_t i = plug_count() - 1; i >= 0; --i) {
    const UPlug* p = get_plug(i);
    if (p->direction == DR_IN && p->datatype == DT_FSAMPLE && p->state == ST_RUN) {
      streaming_ = true;
      set_process_routine(&ug_logic_complex::process_inputs);
      return;
    }
  }
  streaming_ = false;
  set_process_routine(&ug_logic_complex::process_outputs);
  // The clock stands at the event: a static input that changed is acted on at its sample.
  evaluate();
}

// Render.
void ug_logic_complex::process_outputs(int32_t start, int32_t count) {
  bool can_sleep = true;
  for (int32_t k = 0; k < output_count_; ++k) outputs_[k].process(start, count, can_sleep);
  if (output_count_ > 0 && !can_sleep) return;
  // While an input streams the scan must stay installed even with settled outputs, or later edges
  // would go unseen.
  if (!streaming_) set_process_routine(&ug_logic_complex::process_sleep);
}

// Render.
void ug_logic_complex::process_inputs(int32_t start, int32_t count) {
  for (int32_t i = 0; i < input_count_; ++i) cursors_[i] = get_input_data(i);
  const uint32_t entry_clock = clock_;
  const int32_t end = start + count;
  int32_t cut = start;
  for (int32_t s = start; s < end; ++s) {
    bool changed = false;
    for (int32_t i = 0; i < input_count_; ++i) changed |= logic_level_with_hysteresis(cursors_[i][s], levels_[i]);
    if (!changed) continue;
    // The span before the change is written first, while the outputs still hold their old values.
    // With 64 samples from 0 and changes at 10 and 30, the spans are 0-9, 10-29 and 30-63; a
    // change at the very first sample leaves no span to write.
    if (s > cut) process_outputs(cut, s - cut);
    clock_ = entry_clock + static_cast<uint32_t>(s - start);
    evaluate();
    cut = s;
  }
  if (end > cut) process_outputs(cut, end - cut);
  // The engine moves the clock on after the routine returns.
  clock_ = entry_clock;
}
