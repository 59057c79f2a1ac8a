// "Phase Dist Osc": reads a cosine at a distorted phase. A piecewise-linear transfer, chosen by
// the wave shape and bent by Modulation Depth, maps the running phase to the phase at which the
// cosine is read; the three resonance shapes read it at a multiple of the phase under a window
// instead. Wave1 and Wave2 alternate cycle by cycle, and the output passes a DC blocker (a
// corner near 7 Hz). Pitch is the Oscillator's. Its container owns it; its output streams from
// open on.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/lookup_table.h"
#include "engine/ug_base.h"
#include "modules/sound/wavetable.h"

// The cosine the phase distortion oscillators read, one of the process's shared tables:
// 0.5 cos over one cycle, built by the first that opens.
struct pd_cosine_table : LookupTable {
  static constexpr const char* kTableName = "Phase Dist Cosine";
  // Engine start or GUI, never render.
  void build();
  wavetable_set set;
};

class ug_oscillator_pd : public ug_module<ug_oscillator_pd> {
 public:
  enum : int32_t {  // plug numbers
    PN_PITCH = 0,
    PN_MODULATION_DEPTH = 1,
    PN_AUDIO_OUT = 2,
    PN_WAVE1 = 3,
    PN_WAVE2 = 4,
    PN_FREQ_SCALE = 5,
  };
  enum : int16_t {
    WS_NONE = -1,
    WS_SAW,
    WS_SQUARE,
    WS_PULSE,
    WS_DBL_SINE,
    WS_SAW_PULSE,
    WS_RESO1,
    WS_RESO2,
    WS_RESO3,
  };
  // Breakpoints of the longest sequence (two squares), and its waves (two double sines).
  static constexpr int32_t kMaxBreakpoints = 12;
  static constexpr int32_t kMaxWaves = 4;
  static constexpr float kMaxDepth = 0.97f;

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Takes the shared pitch table and cosine, and starts the output streaming.
  void open() override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render: lays out the breakpoints of Wave1 then Wave2; the sequence starts again.
  void build_sequence();
  // Render: the Oscillator's increment of a pitch; above the cosine's bound the output falls
  // silent until the pitch comes down again.
  uint32_t pitch_to_increment(float pitch);

  // Render, as are the routines below.
  void process_streaming_pitch(int32_t offset, int32_t count);
  void process_fixed_pitch(int32_t offset, int32_t count);
  void process_silent(int32_t offset, int32_t count);

  // The DC blocker's coefficient at a rate: 2 sin(7 pi / rate).
  static float dc_coefficient(float sample_rate);

  uint32_t phase = 0;
  uint32_t increment = 0;
  int16_t wave1 = WS_SAW;
  int16_t wave2 = WS_SAW;
  int16_t freq_scale = 0;
  float dc_state = 0.0f;
  bool silent = false;
  int32_t wave_count = 0;
  int32_t current_wave = 0;
  int32_t current_segment = 0;

 private:
  struct breakpoint {
    float y, s;
  };
  template <bool PitchStreams>
  void run(int32_t offset, int32_t count);
  void choose_routine();
  // Appends one shape's breakpoints as new waves of the sequence.
  void append_shape(int16_t shape);
  void open_wave(bool resonance);

  int32_t wave_starts_[kMaxWaves + 1] = {};
  bool resonance_[kMaxWaves] = {};
  breakpoint points_[kMaxBreakpoints] = {};
  int32_t point_count_ = 0;
  const float* cosine_ = nullptr;
  uint32_t cosine_bound_ = 0;
  const ULookup_Integer* pitch_table_ = nullptr;
  float dc_g_ = 0.0f;
  float sample_rate_ = 0.0f;
  float* pitch_ = nullptr;
  float* depth_ = nullptr;
  float* out_ = nullptr;
};
