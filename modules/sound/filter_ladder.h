// The four-pole resonant low-pass ladder behind "Moog Filter" (and the old "Filter2 obsolete" and
// "Filter obs" rows), with a cubic soft clip in its last stage so that it overdrives when pushed.
// Cutoff follows Pitch (1 volt per octave, 5 V = 440 Hz, or 1 volt per kHz), feedback follows
// Resonance. Once a static input has settled it writes its output for a block and sleeps. Its
// container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/lookup_table.h"
#include "engine/ug_base.h"

class ug_filter_biquad : public ug_module<ug_filter_biquad> {
 public:
  enum : int32_t {  // plug numbers
    PN_SIGNAL = 0,
    PN_PITCH = 1,
    PN_RESONANCE = 2,
    PN_OUTPUT = 3,
    PN_MODE = 4,
    PN_BOOST_CUT = 5,
    PN_FREQ_SCALE = 6,
  };

  static constexpr const char* kScaleTableName = "Moog LP Scale";
  static constexpr const char* kKpTableName = "Moog LP kp";

  // The ladder's memory: the last input to the first stage, the stage outputs and the previous
  // sample's outputs of the first three stages.
  struct ladder_state {
    float previous_x = 0.0f;
    float y1 = 0.0f, previous_y1 = 0.0f;
    float y2 = 0.0f, previous_y2 = 0.0f;
    float y3 = 0.0f, previous_y3 = 0.0f;
    float y4 = 0.0f;
  };

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Takes the shared tables, filling them on first use at this rate.
  void open() override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render, as are all the routines and operations below.
  void process_fixed(int32_t offset, int32_t count);
  void process_modulated(int32_t offset, int32_t count);
  void process_settled(int32_t offset, int32_t count);

  // p, k and the feedback r from a pitch and a resonance value (1.0 = 10 V).
  void compute_coefficients(float pitch, float resonance);
  // Once a second while the input streams or until a static input has settled.
  void check_settled();

  ladder_state ladder;
  float r = 0.0f;
  float p = 0.0f;
  float k = 0.0f;
  float resonance_scale = 0.0f;
  bool settled = true;

 private:
  int16_t mode = 0;  // one choice only, read by nothing
  int16_t freq_scale = 0;
  const ULookup* scale_table_ = nullptr;
  const ULookup* kp_table_ = nullptr;
  float sample_rate_ = 0.0f;
  float* signal_ = nullptr;
  float* pitch_ = nullptr;
  float* resonance_ = nullptr;
  float* output_ = nullptr;
  float* boost_cut_ = nullptr;  // read by nothing
};
