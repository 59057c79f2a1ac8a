// "Monitor" (a debug module): passes a signal through unchanged and prints on the console of its
// panel (its document side) the MIDI it hears, the state changes of its input, and at a chosen
// interval the input's voltage or the count of denormal samples seen. Its container owns it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "modules/control/text_console.h"

class ug_monitor : public ug_module<ug_monitor, ug_midi_printer> {
 public:
  enum : int32_t {
    PN_MIDI_IN = 0,
    PN_CHANNEL = 1,
    PN_SIGNAL_IN = 2,
    PN_SIGNAL_OUT = 3,
    PN_PRINT_TIME = 4,
    PN_PRINT_STATE_CHANGES = 5,
    PN_PRINT_TICK = 6,
    PN_DISP_MODE = 7,
    PN_USE_TRACE_WINDOW = 8,
  };
  enum : int16_t { MODE_FUNC_LIST = 0, MODE_FUNC_CHANGES = 1, MODE_IN_VOLTAGE = 2, MODE_DENORMAL_COUNT = 3 };

  // Fills the controller names, which render prints.
  ug_monitor();
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: the intervals are fixed here, until the next engine start.
  void open() override;
  // Render: prints the input's new state when asked to.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render: the process routine.
  void pass_through(int32_t offset, int32_t count);

  // The line a message prints, or false when the channel test drops it.
  bool format_message(uint32_t message, char* text, size_t size) const override;
  int32_t denormal_count() const { return denormal_count_; }

 private:
  // Render: scheduled by themselves.
  void periodic_print();
  void periodic_check();

  float* signal_in_ = nullptr;
  float* signal_out_ = nullptr;
  double print_time_ = 0.0;
  bool print_state_changes_ = false;
  bool print_tick_ = false;  // stored with the patch; nothing to print it to
  int16_t disp_mode_ = MODE_FUNC_LIST;
  bool use_trace_window_ = false;  // likewise

  int32_t denormal_count_ = 0;
  int32_t last_printed_count_ = -1;
  float last_printed_voltage_ = 0.0f;
  bool voltage_printed_ = false;
  int32_t print_interval_ = 0;
  int32_t check_interval_ = 0;
  int32_t input_state_ = ST_STOP;
  int32_t announced_state_ = ST_STOP;
};
