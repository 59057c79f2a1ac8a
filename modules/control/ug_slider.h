// "Slider": the DSP twin of a panel slider, knob or button. It carries the value that the panel,
// MIDI automation or the host set into the graph as a voltage on "Signal Out", gliding to each
// new value so that a jump never clicks. Its container owns it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ug_control.h"
#include "modules/control/smart_output.h"

class ug_slider : public ug_module<ug_slider, ug_control> {
 public:
  enum : int32_t {  // plug numbers, after the six of the control base
    PN_SIGNAL_OUT = 6,
    PN_LO_VALUE = 7,
    PN_HI_VALUE = 8,
    PN_APPEARANCE = 9,
    PN_SHOW_READOUT = 10,
    PN_SHOW_TITLE = 11,
  };

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start.
  void open() override;
  // Render.
  void resume() override;
  // Render: the document control's value of the program, in signal units.
  void load_from_program(int32_t program, bool glide) override;
  // Render.
  bool set_from_midi_value(float normalised) override;
  // GUI: the value in volts, as the document control stores it.
  double value_as_number() override;
  // Render: the position between "Lo Value" and "Hi Value", not clamped (0 when they meet).
  float get_normalised_value() override;

  // Samples a change glides over: short for the button appearances, so that a press snaps.
  int32_t glide_length() const;
  // Signal units (volts / 10).
  float value() const { return current_value_.load(std::memory_order_relaxed); }

 private:
  // Render.
  void process(int32_t offset, int32_t count);
  bool is_open() const { return HasFlag(UGF_OPEN); }

  // Written on the audio thread, read by the GUI thread's display refresh.
  std::atomic<float> current_value_ = 0.0f;
  float hi_value_ = 10.0f;
  float lo_value_ = 0.0f;
  int16_t appearance_ = 1;
  smart_output out_{smart_output::MODE_LINEAR, 4};
};
