// The segment-envelope engine that the envelope modules share. The output "Signal Out" moves from
// level to level in straight-line segments: a rising "Gate" starts them, the sustain segment
// holds while the gate stays high, the segments after it run once the gate falls, and a voice
// cut forces a 15-sample fade to 0. Every output sample is scaled by "Overall Level". The
// module's container owns it; everything here runs on the audio thread except open.
#pragma once

#include <cstdint>

#include "engine/ug_base.h"

// The segment state machine, the gate handling, the forced release and the segment routines that
// need no per-segment plugs.
class ug_envelope_base : public ug_base {
 public:
  // Renders count samples from a buffer index and advances the module clock by what it renders;
  // a segment that ends inside the count starts the next one and renders no further.
  using segment_fn = void (ug_envelope_base::*)(int32_t start, int32_t count);

  // Segments a module may define at most.
  static constexpr int32_t kMaxSegments = 8;
  // One fifteenth: a voice cut fades the level to 0 in 15 steps.
  static constexpr float kForcedReleaseStep = 0.06666667f;

  ug_envelope_base();

  // Render: a voice cut forces a release; the rest goes to the base.
  void HandleEvent(ug_event* e) override;
  // Render: the envelope restarts from 0 at the end segment.
  void resume() override;
  // Caches the "Signal Out", "Gate" and "Overall Level" plugs and settles on the end segment.
  void open() override;

  // Render: sets up the current segment, chooses its routine and the output's state.
  virtual void start_segment() = 0;
  // Render: moves on unless the segment holds (the end, or the sustain point with the gate
  // high), then starts the segment.
  virtual void next_segment();
  // Render: a gate value taking effect at the module's clock.
  void on_gate_change(float value);

  // Render: the process routines. The static one renders the segments over the span; the
  // streaming one also acts on the exact sample at which "Gate" crosses 0 V.
  void process_gate_static(int32_t offset, int32_t count);
  void process_gate_streaming(int32_t offset, int32_t count);

  // Render: the segment routines.
  void segment_idle(int32_t start, int32_t count);
  void segment_hold(int32_t start, int32_t count);
  void segment_hold_overall(int32_t start, int32_t count);
  void segment_ramp(int32_t start, int32_t count);
  void segment_ramp_overall(int32_t start, int32_t count);

  template <class T>
  void set_segment_routine(void (T::*routine)(int32_t, int32_t)) {
    segment_routine = static_cast<segment_fn>(routine);
  }

  int16_t sustain_segment = 0;
  int16_t end_segment = 0;
  int16_t current_segment = 7;
  int16_t segment_count = 8;
  int32_t samples_left = 0;
  // 0 while the segment is stationary.
  float increment = 0.0f;
  float level = 0.0f;
  float scaled_increment = 0.0f;
  float scaled_level = 0.0f;
  int32_t signal_out_plug = 0;
  int32_t gate_plug = 0;
  int32_t overall_plug = 0;
  segment_fn segment_routine = &ug_envelope_base::segment_idle;
  bool gate_high = false;
  float overall = 0.0f;
  float target = 0.0f;
  bool released = true;
  bool forced_release = false;
  float* out_buffer = nullptr;
  float* overall_buffer = nullptr;
  float* gate_buffer = nullptr;

 protected:
  // Render: renders the segments over count samples; the clock ends count samples on.
  void render_segments(int32_t offset, int32_t count);
  // Render: the end of each process routine.
  void clear_levels_if_not_finite();
  // Render: the step count of a fixed-increment ramp to target and its pre-scaled values;
  // increment takes the direction of the target.
  void prepare_fixed_ramp();
  bool plug_streams(int32_t plug) const { return get_plug(plug)->state == ST_RUN; }

  float sample_rate_ = 0.0f;
  // Where the fixed-increment ramp started, and its length in samples.
  float ramp_start_level_ = 0.0f;
  int32_t ramp_length_ = 0;
};

// Segments whose rate and end level come from input plugs: the base of "ADSR" and "8 Stage Env".
class ug_envelope : public ug_envelope_base {
 public:
  // Render: "Gate", "Overall Level" and the current segment's own plugs restart the segment
  // from the present level.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;
  // Render.
  void start_segment() override;

  // Render: the level change per sample of a rate (1.0 = 10 V): 0 V moves the full 10 V in
  // about 9.8 ms, 10 V in about 10.1 s.
  float rate_to_increment(float rate) const;

  // Render: the segment routines that read the segment's plugs per sample.
  void segment_hold_level(int32_t start, int32_t count);
  void segment_rate(int32_t start, int32_t count);
  template <bool RateStreams>
  void segment_rate_level(int32_t start, int32_t count);

  // The end level of a segment without a level plug.
  float fixed_levels[kMaxSegments] = {};
  UPlug* rate_plugs[kMaxSegments] = {};
  UPlug* level_plugs[kMaxSegments] = {};

 private:
  // The per-sample routines stop where the level reaches or passes the target: that sample shows
  // the target but the next segment renders it again.
  void end_at(int32_t index, float end_level);
  template <bool RateStreams, bool LevelStreams>
  void follow_rate(int32_t start, int32_t count);

  // The direction of a rate routine, fixed when the segment starts.
  bool rising_ = false;
  const float* rate_buffer_ = nullptr;
  const float* level_buffer_ = nullptr;
};
