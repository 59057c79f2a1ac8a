// "Controllers": four chosen MIDI controllers (14-bit where the controller has an LSB partner),
// channel pressure and pitch bend of one channel become control voltages, each gliding to a new
// value over a sixtieth of a second. Its container owns it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "modules/control/smart_output.h"
#include "modules/control/ug_midi_device.h"

class ug_midi_controllers : public ug_module<ug_midi_controllers, ug_midi_device> {
 public:
  enum : int32_t {
    PN_MIDI_IN = 0,
    PN_CHANNEL = 1,
    PN_TYPE = 2,  // four "Type" plugs, 2 ... 5
    PN_AFTERTOUCH = 6,
    PN_BENDER = 7,
    PN_CONTROLLER = 8,  // four "Controller" outputs, 8 ... 11
  };
  static constexpr int32_t kControllers = 4;
  enum : int32_t { OUT_AFTERTOUCH = 0, OUT_BENDER = 1, OUT_CONTROLLER = 2 };  // index in the outputs

  ug_midi_controllers() { set_process_routine(&ug_midi_controllers::process_span); }
  void list_interface(std::vector<InterfaceObject>& rows) override;
  void open() override;
  // Render.
  void resume() override;
  // Render.
  void on_midi_message(uint32_t time, uint32_t message) override;

  // Render: the process routine; the module sleeps once every output has settled.
  void process_span(int32_t start, int32_t count);

 private:
  // Render.
  void set_output(uint32_t time, int32_t output, float value);

  std::array<int16_t, kControllers> type_{1, 2, 3, 4};
  std::array<uint16_t, kControllers> value_{};
  std::array<smart_output, 2 + kControllers> outputs_;
  int32_t glide_samples_ = 0;
};
