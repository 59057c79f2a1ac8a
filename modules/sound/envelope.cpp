#include "modules/sound/envelope.h"

#include <cmath>
#include <limits>

#include "engine/finite_samples.h"
#include "engine/sample_block.h"
#include "engine/ug_container.h"
#include "engine/utilities.h"
#include "modules/control/ug_notesource.h"

ug_envelope_base::ug_envelope_base() { set_process_routine(&ug_envelope_base::process_gate_static); }

void ug_envelope_base::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
  // So that the voice's note source can cut this envelope when it steals the voice.
  if (Voice* v = get_voice())
    if (auto* source = dynamic_cast<ug_notesource*>(v->note_source)) source->register_envelope(this);

  current_segment = end_segment;
  increment = 0.0f;
  const auto [out, gate, level_in] =
      find_plugs_by_name(std::array<std::string_view, 3>{"Signal Out", "Gate", "Overall Level"});
  signal_out_plug = out->GetIndex();
  gate_plug = gate->GetIndex();
  overall_plug = level_in->GetIndex();
  out_buffer = out->GetSamplePointer();
  gate_buffer = gate->GetSamplePointer();
  overall_buffer = level_in->GetSamplePointer();
  sample_rate_ = get_sample_rate();
  reset_sleep_countdown();
  start_segment();
}

// Render.
void ug_envelope_base::resume() {
  ug_base::resume();
  level = 0.0f;
  increment = 0.0f;
  current_segment = end_segment;
}

// Render.
void ug_envelope_base::HandleEvent(ug_event* e) {
  if (e->type != UET_VOICE_CUT) {
    ug_base::HandleEvent(e);
    return;
  }
  released = true;
  if (current_segment == end_segment && level == 0.0f) return;
  // Past the sustain point even while the gate is high.
  current_segment = static_cast<int16_t>(end_segment - 1);
  forced_release = true;
  next_segment();
}

// Render.
void ug_envelope_base::next_segment() {
  increment = 0.0f;
  bool advance = true;
  if (current_segment == end_segment) {
    advance = false;
    forced_release = false;
  } else if (current_segment == sustain_segment) {
    advance = get_plug(gate_plug)->GetSample() <= 0.0f || forced_release;
  }
  if (advance) {
    ++current_segment;
    increment = 1.0f;  // moving; start_segment computes the real step
  }
  if (!plug_streams(gate_plug)) set_process_routine(&ug_envelope_base::process_gate_static);
  start_segment();
}

// Render.
void ug_envelope_base::on_gate_change(float value) {
  gate_high = value > 0.0f;
  if (gate_high) {
    if (!released) return;
    forced_release = false;
    released = false;
    current_segment = -1;  // from the present level, not from 0
    next_segment();
    return;
  }
  if (released) return;
  released = true;
  if (!(current_segment == sustain_segment && sustain_segment < end_segment))
    current_segment = static_cast<int16_t>(end_segment - 1);
  next_segment();
}

// Render.
void ug_envelope_base::render_segments(int32_t offset, int32_t count) {
  const uint32_t end = clock_ + static_cast<uint32_t>(count);
  int32_t index = offset;
  while (sample_time_before(clock_, end)) {
    const uint32_t before = clock_;
    (this->*segment_routine)(index, static_cast<int32_t>(end - clock_));
    index += static_cast<int32_t>(clock_ - before);
  }
}

// Render. The segment routines move the clock so that segment starts and the gate's value
// are taken at their own sample; process_block moves it over the span afterwards.
void ug_envelope_base::process_gate_static(int32_t offset, int32_t count) {
  const uint32_t start = clock_;
  render_segments(offset, count);
  clear_levels_if_not_finite();
  clock_ = start;
}

// Render.
void ug_envelope_base::process_gate_streaming(int32_t offset, int32_t count) {
  const uint32_t start = clock_;
  const int32_t end = offset + count;
  const float* const gate = gate_buffer;
  int32_t i = offset;
  while (i < end) {
    const int32_t j = gate_run_end(gate, i, end, gate_high);
    render_segments(i, j - i);
    if (j == end) break;
    on_gate_change(gate[j]);
    i = j;
  }
  clear_levels_if_not_finite();
  clock_ = start;
}

// Render: a level that a NaN rate or level input made NaN (or infinite) would stay so, since
// no step moves it and no comparison ends its segment: it starts again from 0 at the end of the
// stretch, and moves on as soon as the inputs are finite. Finite levels pass untouched.
void ug_envelope_base::clear_levels_if_not_finite() {
  clear_if_not_finite(level);
  clear_if_not_finite(scaled_level);
}

// Render.
void ug_envelope_base::segment_idle(int32_t start, int32_t count) { clock_ += static_cast<uint32_t>(count); }

// Render.
void ug_envelope_base::segment_hold(int32_t start, int32_t count) {
  const float value = overall * level;
  float* const out = out_buffer;
  for (int32_t i = start; i < start + count; ++i) out[i] = value;
  clock_ += static_cast<uint32_t>(count);
  samples_before_sleep -= count;
  if (samples_before_sleep <= 0) {
    // The output block is constant now; a streaming gate keeps the module awake to watch it.
    set_segment_routine(&ug_envelope_base::segment_idle);
    if (!plug_streams(gate_plug)) set_process_routine(&ug_envelope_base::process_sleep);
  }
}

// Render.
void ug_envelope_base::segment_hold_overall(int32_t start, int32_t count) {
  const float held = level;
  const float* const gain = overall_buffer;
  float* const out = out_buffer;
  for (int32_t i = start; i < start + count; ++i) out[i] = gain[i] * held;
  clock_ += static_cast<uint32_t>(count);
}

// Render.
void ug_envelope_base::segment_ramp(int32_t start, int32_t count) {
  if (samples_left == 0) {
    next_segment();
    return;
  }
  const int32_t n = count < samples_left ? count : samples_left;
  float* const out = out_buffer;
  const float step = scaled_increment;
  float value = scaled_level;
  for (int32_t i = start; i < start + n; ++i) out[i] = value += step;
  scaled_level = value;
  samples_left -= n;
  // From the ramp's start rather than added per call: the level must not depend on where the
  // host's buffers cut the ramp.
  level = ramp_start_level_ + increment * static_cast<float>(ramp_length_ - samples_left);
  if (samples_left == 0) {
    out[start + n - 1] = target * overall;
    level = target;
  }
  clock_ += static_cast<uint32_t>(n);
}

// Render.
void ug_envelope_base::segment_ramp_overall(int32_t start, int32_t count) {
  if (samples_left == 0) {
    next_segment();
    return;
  }
  const int32_t n = count < samples_left ? count : samples_left;
  float* const out = out_buffer;
  const float* const gain = overall_buffer;
  const float step = increment;
  float value = level;
  for (int32_t i = start; i < start + n; ++i) out[i] = (value += step) * gain[i];
  level = value;
  samples_left -= n;
  if (samples_left == 0) {
    out[start + n - 1] = target * gain[start + n - 1];
    level = target;
  }
  clock_ += static_cast<uint32_t>(n);
}

// Render.
void ug_envelope_base::prepare_fixed_ramp() {
  const float distance = target - level;
  increment = std::copysign(increment, distance);
  const float steps = distance / increment;
  // A non-finite count (no distance at no speed) is 0; one too large for the counter (a rate
  // far slower than the 10 V scale) waits as long as the counter allows instead of overflowing.
  int32_t n = 0;
  if (std::isfinite(steps))
    n = steps < 2147483647.0f ? static_cast<int32_t>(steps) : std::numeric_limits<int32_t>::max();
  samples_left = n < 1 ? 1 : n;
  ramp_start_level_ = level;
  ramp_length_ = samples_left;
  overall = get_plug(overall_plug)->GetSample();
  scaled_increment = overall * increment;
  scaled_level = overall * level;
}

// Render.
float ug_envelope::rate_to_increment(float rate) const {
  const double exponent = (rate * 10.0f * 12000.0f * 0.1f - 8000.0f) * (1.0 / 1200.0);
  const double seconds = std::exp2(exponent);
  return static_cast<float>(1.0 / (seconds * sample_rate_));
}

// Render.
void ug_envelope::start_segment() {
  const int32_t segment = current_segment;
  UPlug* const level_plug = level_plugs[segment];
  UPlug* const rate_plug = rate_plugs[segment];
  bool level_streams = false;
  if (level_plug) {
    target = level_plug->GetSample();
    level_streams = level_plug->state == ST_RUN;
  } else {
    target = fixed_levels[segment];
  }
  if (plug_streams(gate_plug)) set_process_routine(&ug_envelope_base::process_gate_streaming);
  else set_process_routine(&ug_envelope_base::process_gate_static);

  const bool overall_streams = plug_streams(overall_plug);
  int32_t new_state = ST_RUN;
  if (increment == 0.0f) {
    if (level_streams) {
      level_buffer_ = level_plug->GetSamplePointer();
      set_segment_routine(&ug_envelope::segment_hold_level);
    } else if (overall_streams && segment == sustain_segment) {
      set_segment_routine(&ug_envelope_base::segment_hold_overall);
    } else {
      overall = get_plug(overall_plug)->GetSample();
      level = target;
      set_segment_routine(&ug_envelope_base::segment_hold);
      reset_sleep_countdown();
      new_state = ST_STOP;
    }
  } else if (level_streams) {
    level_buffer_ = level_plug->GetSamplePointer();
    rate_buffer_ = rate_plug ? rate_plug->GetSamplePointer() : nullptr;
    rising_ = target - level > 0.0f;
    if (rate_plug && rate_plug->state == ST_RUN) {
      set_segment_routine(&ug_envelope::segment_rate_level<true>);
    } else {
      increment = rate_to_increment(rate_plug ? rate_plug->GetSample() : 0.0f);
      set_segment_routine(&ug_envelope::segment_rate_level<false>);
    }
  } else {
    bool fixed_step = true;
    if (rate_plug && rate_plug->state == ST_RUN) {
      rate_buffer_ = rate_plug->GetSamplePointer();
      rising_ = target - level > 0.0f;
      set_segment_routine(&ug_envelope::segment_rate);
      fixed_step = false;
    } else {
      increment = rate_to_increment(rate_plug ? rate_plug->GetSample() : 0.0f);
    }
    if (forced_release) {
      increment = level * kForcedReleaseStep;
      target = 0.0f;
      fixed_step = true;
    }
    if (fixed_step) {
      if (overall_streams) set_segment_routine(&ug_envelope_base::segment_ramp_overall);
      else set_segment_routine(&ug_envelope_base::segment_ramp);
      prepare_fixed_ramp();
    }
  }
  // Sent even when unchanged: a new static level must reach the modules that read it once.
  set_output_state(clock_, get_plug(signal_out_plug), new_state);
}

// Render.
void ug_envelope::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const int32_t plug = c->to->GetIndex();
  if (plug == gate_plug) {
    if (state == ST_RUN) set_process_routine(&ug_envelope_base::process_gate_streaming);
    else on_gate_change(c->to->GetSample());
    return;
  }
  if (increment == 0.0f && current_segment == end_segment) return;  // finished
  const int32_t segment = current_segment;
  const UPlug* const changed = c->to;
  if (plug == overall_plug || changed == rate_plugs[segment] || changed == level_plugs[segment]) start_segment();
}

// Render.
void ug_envelope::end_at(int32_t index, float end_level) {
  out_buffer[index] = end_level * overall_buffer[index];
  level = end_level;
  next_segment();
}

// Render.
void ug_envelope::segment_hold_level(int32_t start, int32_t count) {
  const float* const held = level_buffer_;
  const float* const gain = overall_buffer;
  float* const out = out_buffer;
  for (int32_t i = start; i < start + count; ++i) out[i] = held[i] * gain[i];
  if (count > 0) level = held[start + count - 1];
  clock_ += static_cast<uint32_t>(count);
}

// Render: the level moves by the rate law of each sample's rate (or by the fixed step)
// toward the target, or toward each sample of the streaming level.
template <bool RateStreams, bool LevelStreams>
void ug_envelope::follow_rate(int32_t start, int32_t count) {
  const float* const rate = rate_buffer_;
  const float* const goal = level_buffer_;
  const float* const gain = overall_buffer;
  float* const out = out_buffer;
  const float fixed_step = increment;
  const float fixed_goal = target;
  float value = level;
  for (int32_t i = start; i < start + count; ++i) {
    const float step = RateStreams ? rate_to_increment(rate[i]) : fixed_step;
    const float end_level = LevelStreams ? goal[i] : fixed_goal;
    if (rising_ ? (value += step) >= end_level : (value -= step) <= end_level) {
      clock_ += static_cast<uint32_t>(i - start);
      end_at(i, end_level);
      return;
    }
    out[i] = value * gain[i];
  }
  level = value;
  clock_ += static_cast<uint32_t>(count);
}

// Render.
void ug_envelope::segment_rate(int32_t start, int32_t count) { follow_rate<true, false>(start, count); }

// Render.
template <bool RateStreams>
void ug_envelope::segment_rate_level(int32_t start, int32_t count) {
  follow_rate<RateStreams, true>(start, count);
}
