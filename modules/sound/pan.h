// "Pan": places one signal between a left and a right output under a pan voltage (-5 V left,
// +5 V right) on one of three fade laws, and scales it by a volume voltage on the decibel curve.
// Static controls cost two multiplies per sample; with everything static it writes a block and
// sleeps. Its container owns it. "X-Mix" (ug_cross_fade) shares its laws and tables.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/lookup_table.h"
#include "engine/ug_base.h"

class ug_pan : public ug_module<ug_pan> {
 public:
  enum : int32_t {  // plug numbers
    PN_INPUT = 0,
    PN_PAN = 1,
    PN_LEFT_OUT = 2,
    PN_RIGHT_OUT = 3,
    PN_VOLUME = 4,
    PN_FADE_LAW = 5,
  };
  enum : int16_t { FL_EQUAL_INTENSITY = 0, FL_EQUAL_POWER = 1, FL_SQR_ROOT = 2 };
  static constexpr const char* kSqrtTableName = "Equal Power Curve";
  static constexpr const char* kSineTableName = "Sin Equal Power Curve";
  static constexpr const char* kFadeLawList = "Equal Intensity (0dB), Equal Power(+3dB), Sqr Root";

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Takes the shared law and decibel tables (the process's first user fills them).
  void open() override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;
  // Voice set-up: one copy per voice when the signal and a control both come from the voice.
  bool has_polyphony_input() override;

  // Render: the two gains of a position (1.0 = 10 V): gain 1 grows toward -5 V, gain 2 toward +5 V.
  void set_position_gains(float position);
  // Render: the position's weight of gain 1, 1 at -5 V and 0 at +5 V.
  static float position_weight(float position);
  void select_law_table();
  // Render: the decibel curve of a volume: 10 V is 1, 8 V a tenth.
  float volume_gain(float volume) const;
  // Render: the law table at 512 x weight.
  float law(float weight) const { return law_table_->GetValueInterpolated(512.0f * weight); }

  static void make_sqrt_law_table(ULookup& table);
  static void make_sine_law_table(ULookup& table);
  // Render: the weights of a position on the current law, gain 1's and gain 2's.
  std::pair<float, float> law_weights(float weight) const {
    if (fade_law == FL_EQUAL_INTENSITY) return {weight, 1.0f - weight};
    return {law(weight), law(1.0f - weight)};
  }

  // Render, as are the routines below.
  void process_fixed_gains(int32_t offset, int32_t count);
  void process_static(int32_t offset, int32_t count);
  void process_modulated_table(int32_t offset, int32_t count);
  void process_modulated_linear(int32_t offset, int32_t count);

  int16_t fade_law = FL_EQUAL_POWER;
  float gain1 = 0.0f;
  float gain2 = 0.0f;

 protected:
  const ULookup* law_table_ = nullptr;
  const ULookup* sine_table_ = nullptr;
  const ULookup* sqrt_table_ = nullptr;
  const ULookup* db_table_ = nullptr;
  float* input_ = nullptr;
  float* pan_ = nullptr;
  float* left_out_ = nullptr;
  float* right_out_ = nullptr;
  float* volume_ = nullptr;

 private:
  template <bool Table>
  void run_modulated(int32_t offset, int32_t count);
};
