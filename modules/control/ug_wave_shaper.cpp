/*
 * Shapes a signal through a curve table with linear interpolation. Curves are stored per program
 * by set() and fetched by load(), which uses a sequence counter so that the render side never
 * waits for the writer's lock. The render routines read only the played curve, and the module
 * switches between streaming and settling towards sleep according to its input's state.
 */
#include "modules/control/ug_wave_shaper.h"

#include <algorithm>
#include <cmath>

wave_shaper_curves::wave_shaper_curves() : slots_(std::make_unique<slot[]>(kSlots)) {
  // The starting curve is a straight line that passes the signal unchanged from -0.5 to 0.5: entry
  // 256 holds 0. The last entry repeats the one before it, as the interpolation reads one entry
  // further.
  for (int32_t k = 0; k < kEntries; ++k)
    played_[k] = static_cast<float>(std::min(k, kEntries - 2)) / 512.0f - 0.5f;
}

void wave_shaper_curves::set(int32_t program, const curve& values) {
  if (program < 0 || program >= kSlots) return;
  // Writers must take turns: two at once would bring the sequence back to even while both were
  // still storing.
  std::lock_guard<std::mutex> writer(writer_);
  slot& s = slots_[program];
  // Odd: being written. The acquire half keeps the stores below from moving above it.
  s.sequence.fetch_add(1, std::memory_order_acq_rel);
  for (int32_t k = 0; k < kEntries; ++k) s.values[k].store(values[k], std::memory_order_relaxed);
  s.held.store(true, std::memory_order_relaxed);
  s.sequence.fetch_add(1, std::memory_order_release);  // even: whole again
}

// Render.
bool wave_shaper_curves::load(int32_t program) {
  if (program < 0 || program >= kSlots) return false;
  const slot& s = slots_[program];
  // An odd or changed sequence costs one of four tries, which bounds the time spent here. On
  // failure played_ is untouched and the previous curve goes on sounding.
  for (int tries = 0; tries < 4; ++tries) {
    const uint32_t before = s.sequence.load(std::memory_order_acquire);
    if (before & 1) continue;
    if (!s.held.load(std::memory_order_relaxed)) return false;
    for (int32_t k = 0; k < kEntries; ++k) copy_[k] = s.values[k].load(std::memory_order_relaxed);
    // A read-only add: its release half keeps the loads above from moving below it.
    if (s.sequence.fetch_add(0, std::memory_order_acq_rel) != before) continue;
    played_ = copy_;
    return true;
  }
  return false;
}

wave_shaper_curves& ug_wave_shaper::curves() {
  if (!curves_) curves_ = std::make_shared<wave_shaper_curves>();
  return *curves_;
}

std::unique_ptr<ug_base> ug_wave_shaper::clone() {
  std::unique_ptr<ug_base> copy = ug_control::clone();
  // The copy shares the curve store instead of duplicating it, so a curve set once reaches both
  // modules.
  static_cast<ug_wave_shaper*>(copy.get())->curves_ = curves_;
  return copy;
}

void ug_wave_shaper::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_SIGNAL_IN, "Signal In").in().audio(&in_).value("0").flags(IO_POLYPHONIC_INPUT));
  rows.push_back(plug_row(PN_SIGNAL_OUT, "Signal Out").out().audio(&out_));
  rows.push_back(plug_row(PN_IGNORE_PROGRAM, "Ignore Program Change")
                     .parameter()
                     .boolean(&ignore_program_change_)
                     .value("0")
                     .help("Prevents this control responding to patch changes from 'Patch Select' module"));
}

void ug_wave_shaper::open() {
  // Creates the store now if there is none, since the render methods use curves_ without a null
  // check.
  curves();
  feed_unwired_audio_inputs();
  set_process_routine(&ug_wave_shaper::process_settling);
  reset_sleep_countdown();
  ug_base::open();
}

void ug_wave_shaper::close() { ug_base::close(); }

// Render.
void ug_wave_shaper::choose_routine() {
  if (get_plug(PN_SIGNAL_IN)->state == ST_RUN) {
    set_process_routine(&ug_wave_shaper::process_streaming);
  } else {
    set_process_routine(&ug_wave_shaper::process_settling);
    reset_sleep_countdown();
  }
}

// Render.
void ug_wave_shaper::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  choose_routine();
  get_plug(PN_SIGNAL_OUT)->SetState(time, state);
}

// Render.
void ug_wave_shaper::load_from_program(int32_t program, bool glide) {
  curves_->load(program_values().resolve(program));
  choose_routine();
  // With a static input nothing else would announce that the new curve has changed the output
  // level; a running output needs no such notice.
  if (get_plug(PN_SIGNAL_IN)->state != ST_RUN) set_output_state(GetClock(), get_plug(PN_SIGNAL_OUT), ST_ONE_OFF);
}

// Render.
float ug_wave_shaper::transfer(const float* curve, float x) {
  float a = x + 0.5f;
  // Both limits are written as negated comparisons so that a NaN becomes 0 and cannot produce a
  // wild index.
  if (!(a > 0.0f)) a = 0.0f;
  if (!(a < 1.0f)) a = 1.0f;
  const float p = a * 512.0f;
  // For x = 0.1, p is about 307.2, so the result is 0.8 of entry 307 plus 0.2 of entry 308. At x =
  // 0.5 or above i is 512 and entry 513 is read with weight 0, so the table must reach that far.
  const int32_t i = static_cast<int32_t>(p);
  const float f = p - static_cast<float>(i);
  return (1.0f - f) * curve[i] + f * curve[i + 1];
}

// Render.
void ug_wave_shaper::process_streaming(int32_t offset, int32_t count) {
  const float* const curve = curves_->played();
  const float* const in = in_;
  float* const out = out_;
  for (int32_t i = offset; i < offset + count; ++i) out[i] = transfer(curve, in[i]);
}

// Render.
void ug_wave_shaper::process_settling(int32_t offset, int32_t count) {
  process_streaming(offset, count);
  // The constant level keeps being written until the countdown runs out, so that the output buffer
  // holds it before the module sleeps.
  samples_before_sleep -= count;
  if (samples_before_sleep <= 0) set_process_routine(&ug_wave_shaper::process_sleep);
}
