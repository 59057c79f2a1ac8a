// "All Pass": a two-pole all-pass section that leaves every frequency's level alone and shifts
// the phase around a centre frequency set by Pitch (1 volt per octave, 5 V = 440 Hz, or 1 volt
// per kHz); Resonance sets the width of the transition. It runs while the engine runs. Its
// container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/lookup_table.h"
#include "engine/ug_base.h"

class ug_filter_allpass : public ug_module<ug_filter_allpass> {
 public:
  enum : int32_t {  // plug numbers
    PN_SIGNAL = 0,
    PN_PITCH = 1,
    PN_RESONANCE = 2,
    PN_OUTPUT = 3,
    PN_FREQ_SCALE = 4,
  };
  static constexpr const char* kTableAName = "ug_filter_allpass A";
  static constexpr const char* kTableBName = "ug_filter_allpass B";
  // The lowest centre frequency, as a fraction of the rate: at 0 the section's double pole at
  // z = 1 would integrate a constant input without bound.
  static constexpr float kMinimumFrequency = 1e-5f;

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Takes the two shared tables (filled by the process's first all-pass).
  void open() override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render: c1 and c2 from a pitch and a resonance value (1.0 = 10 V).
  void compute_coefficients(float pitch, float resonance);

  // Render, as are the routines below.
  void process_fixed(int32_t offset, int32_t count);
  void process_modulated(int32_t offset, int32_t count);

  float w1 = 0.0f;
  float w2 = 0.0f;
  float c1 = 0.0f;
  float c2 = 0.0f;
  int16_t freq_scale = 0;

 private:
  template <bool Modulated>
  void run(int32_t offset, int32_t count);

  const ULookup* table_a_ = nullptr;
  const ULookup* table_b_ = nullptr;
  float* signal_ = nullptr;
  float* pitch_ = nullptr;
  float* resonance_ = nullptr;
  float* output_ = nullptr;
  float sample_rate_ = 0.0f;
};
