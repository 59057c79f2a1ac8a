// "Voltage To List": 0 ... 10 V on its input selects, evenly, one item of the list that its
// "List Out" feeds, and sends the item's value as a one-off change whenever the selection
// changes; a band of hysteresis around the selected item keeps a noisy voltage from chattering.
// Its container owns it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ug_base.h"

class ug_voltage_to_enum : public ug_module<ug_voltage_to_enum> {
 public:
  enum : int32_t {  // plug numbers
    PN_SIGNAL_IN = 0,
    PN_LIST_OUT = 1,
  };
  // Lists from a file may be of any length; more items than 16-bit values are never needed.
  static constexpr std::size_t kMaxItems = 65536;

  ug_voltage_to_enum();

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: copies the item values of the list from the document module.
  void open() override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Engine start, or tests: the item values in list order.
  void set_items(std::vector<int16_t> values);
  // Render: selects the item for an input value at time t and sends its value when it changed.
  void select(uint32_t t, float x);
  // Render: the routine while the input streams.
  void process_scan(int32_t start, int32_t count);

  float lower_bound() const { return lower_; }
  float upper_bound() const { return upper_; }

 private:
  // Render: the band of input values within which item i stays selected.
  void set_band(int32_t i);

  float* input_ = nullptr;
  float lower_ = -1e8f;
  float upper_ = 1e8f;
  int16_t output_value_ = 0;
  float last_index_ = -1.0f;  // the number of items less one
  std::vector<int16_t> item_values_;
};
