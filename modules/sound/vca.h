// "VCA": multiplies a signal by a gain taken from a volume voltage through a decibel, an
// exponential or a linear curve; 10 V of volume is full gain. A static or silent result goes out
// as a static output, so that the modules behind it can sleep. Its container owns it.
//
// The file pair a new module type copies; the type then needs only its row in
// registry/module_table.cpp (ug_vca::create_instance is its factory). A module declares:
// - its base, ug_module<ug_vca>, which gives the factory and the voice copies' new_instance;
// - its plug numbers (PN_*), one per row of list_interface, in row order;
// - list_interface: one plug_row per plug, opening with its plug number, binding the members its
//   routines read; a row that does not stand at its number makes the type fail its tests and
//   build no DSP object;
// - open: takes what it shares, then feed_unwired_audio_inputs() and ug_base::open();
// - on_plug_state_change: picks the routine from its input states and sends its output's state;
// - its routines, plain loops over (offset, count) on the audio thread;
// - has_polyphony_input or clone, where voices need more than the default.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/lookup_table.h"
#include "engine/ug_base.h"

class ug_vca : public ug_module<ug_vca> {
 public:
  enum : int32_t {  // plug numbers
    PN_SIGNAL = 0,
    PN_VOLUME = 1,
    PN_OUTPUT = 2,
    PN_RESPONSE_CURVE = 3,
  };
  enum : int16_t { RC_DECIBEL = 0, RC_EXPONENTIAL = 1, RC_LINEAR = 2 };
  // Curve tables: entry i for the volume i / 512, so that 10 V and just above it stay inside.
  static constexpr int32_t kCurveEntries = 514;
  static constexpr const char* kExponentialTableName = "UVCA Trunc Exp Curve";
  static constexpr const char* kDbTableName = "db Curve";

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Takes the shared curve tables (filled by the process's first VCA) and the current curve.
  void open() override;
  // Render: picks the routine from the states of "Signal" and "Volume".
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;
  // Voice set-up: one copy per voice only when both the signal and the volume come from the
  // voice's note source.
  bool has_polyphony_input() override;

  // Render: the gain of a volume (1.0 = 10 V) on the current curve; volumes at or below 0
  // count as 0.
  float curve(float volume) const;
  // Fills the shared decibel curve: 10 V to 2 V is 0 to -40 dB, 2 V to 0 V is -40 to -70 dB.
  static void make_db_table(ULookup& table);
  // The exponential curve, from 0 at 0 V to 1 at 10 V.
  static void make_exponential_table(ULookup& table);

  // Render, as are the routines below.
  void process_static(int32_t offset, int32_t count);
  void process_fixed_gain(int32_t offset, int32_t count);
  void process_linear(int32_t offset, int32_t count);
  void process_curve(int32_t offset, int32_t count);

  float gain = 0.0f;
  int16_t response_curve = RC_EXPONENTIAL;

 private:
  void select_curve_table();

  const ULookup* exponential_table_ = nullptr;
  const ULookup* db_table_ = nullptr;
  const float* current_curve_ = nullptr;
  float* signal_ = nullptr;
  float* volume_ = nullptr;
  float* output_ = nullptr;
};
