// "Parametric EQ": one peaking band, a second-order section whose centre follows Pitch (1 volt
// per octave, 5 V = 440 Hz, or 1 volt per kHz), whose width in octaves follows Resonance (1
// octave per volt) and whose boost or cut follows Boost/Cut (10 dB per volt). Once a static input
// has settled it writes its output for a block and sleeps. Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ug_base.h"

class ug_filter_eq_parametric : public ug_module<ug_filter_eq_parametric> {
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
  // The centre is held between these: the section is not defined at 0 Hz nor at half the rate.
  static constexpr float kLowestCentreHz = 1.0f;

  void list_interface(std::vector<InterfaceObject>& rows) override;
  void open() override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render: the band's coefficients from pitch, resonance and boost/cut values (1.0 = 10 V).
  void compute_coefficients(float pitch, float resonance, float boost);
  // Render: once a second while the input streams or until a static input has settled.
  void check_settled();

  // Render, as are the routines below.
  void process_fixed(int32_t offset, int32_t count);
  void process_modulated(int32_t offset, int32_t count);
  void process_settled(int32_t offset, int32_t count);

  int16_t mode = 0;
  int16_t freq_scale = 0;
  float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
  // The normalised coefficients: b0/a0, b1/a0, b2/a0, a1/a0, a2/a0.
  float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
  float rest_value = 0.0f;
  bool settled = true;

 private:
  template <bool Modulated>
  void run(int32_t offset, int32_t count);

  float* signal_ = nullptr;
  float* pitch_ = nullptr;
  float* resonance_ = nullptr;
  float* output_ = nullptr;
  float* boost_cut_ = nullptr;
  float sample_rate_ = 0.0f;
};
