// "Delay": a circular delay line up to 10 s long, with a modulation input that moves the read
// point inside it, optional linear interpolation of that point, and feedback from the output back
// into the line. Its output always streams. Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ug_base.h"
#include "platform/os/resident_memory.h"

class ug_delay : public ug_module<ug_delay> {
 public:
  enum : int32_t {  // plug numbers
    PN_SIGNAL_IN = 0,
    PN_MODULATION = 1,
    PN_SIGNAL_OUT = 2,
    PN_DELAY_TIME = 3,
    PN_INTERPOLATE = 4,
    PN_FEEDBACK = 5,
  };
  static constexpr float kMaxSeconds = 10.0f;

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: the line's storage for the longest time, so that a new time never allocates
  // while the engine renders; then the line for the current time.
  void open() override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render: an empty line for the current "Delay Time (secs)".
  void build_line();
  // Render: the read point for a modulation value (1.0 = 10 V).
  void set_read_offset(float modulation);
  // Render: one routine per combination of interpolation and streaming modulation and feedback.
  template <bool kInterpolate, bool kModulated, bool kFeedbackStreams>
  void process(int32_t offset, int32_t count);

  float max_delay_time = 0.25f;
  bool interpolate = false;
  float read_fraction = 0.0f;
  int32_t write_index = 0;
  int32_t line_length = 1;
  int32_t read_offset = 0;
  float feedback = 0.0f;

 private:
  void choose_routine();
  // Render: the infinities and NaNs among the count samples written from line index from become 0.
  void clear_non_finite_written(int32_t from, int32_t count);

  os::resident_array<float> line_;
  float* signal_in_ = nullptr;
  float* modulation_ = nullptr;
  float* signal_out_ = nullptr;
  float* feedback_in_ = nullptr;
};
