// The one-pole filters behind "1 Pole LP" (ug_filter_1pole) and "1 Pole HP" (ug_filter_1pole_hp):
// 6 dB per octave, cheap enough for control signals as well as audio. Cutoff follows Pitch
// (1 volt per octave, 5 V = 440 Hz, or 1 volt per kHz). Once a static input has settled it writes
// its output for a block and sleeps. Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/lookup_table.h"
#include "engine/ug_base.h"

class ug_filter_1pole : public ug_module<ug_filter_1pole> {
 public:
  enum : int32_t {  // plug numbers
    PN_SIGNAL = 0,
    PN_PITCH = 1,
    PN_OUTPUT = 2,
    PN_FREQ_SCALE = 3,
  };

  static constexpr const char* kCoefficientTableName = "1 pole l";

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Takes the shared table, filling it on first use at this rate.
  void open() override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render, as are all the routines and operations below.
  void process_fixed_low_pass(int32_t offset, int32_t count);
  void process_fixed_high_pass(int32_t offset, int32_t count);
  void process_modulated_low_pass(int32_t offset, int32_t count);
  void process_modulated_high_pass(int32_t offset, int32_t count);
  void process_settled(int32_t offset, int32_t count);

  // The pole a from a pitch value (1.0 = 10 V) on the current Freq Scale.
  void set_cutoff(float pitch);
  // Once a second while the input streams or until a static input has settled.
  void check_settled();

  bool is_low_pass() const { return low_pass_; }

  float y = 0.0f;
  float a = 0.0f;
  bool settled = true;

 protected:
  bool low_pass_ = true;

 private:
  template <bool LowPass, bool Modulated>
  void run(int32_t offset, int32_t count);

  int16_t freq_scale = 0;
  const ULookup* coefficient_table_ = nullptr;
  float sample_rate_ = 0.0f;
  float* signal_ = nullptr;
  float* pitch_ = nullptr;
  float* output_ = nullptr;
};

// The matching high-pass filter: the input less the low-pass state.
class ug_filter_1pole_hp : public ug_module<ug_filter_1pole_hp, ug_filter_1pole> {
 public:
  ug_filter_1pole_hp() { low_pass_ = false; }
};
