// "List Entry": the DSP twin of a panel list box. It holds one index of the list of the plug that
// "Choice" feeds and hands each new index to the connected modules as a single state change; it
// never processes audio. Its container owns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ug_control.h"

class ug_combobox : public ug_module<ug_combobox, ug_control> {
 public:
  enum : int32_t { PN_CHOICE = 6, PN_APPEARANCE = 7, PN_SHOW_TITLE = 8 };  // after the control base's six

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start.
  void open() override;
  // Render: the document control's index of the program; sent even when unchanged.
  void load_from_program(int32_t program, bool glide) override;
  // Render.
  bool set_from_midi_value(float normalised) override;
  // GUI.
  std::string value_as_text() override;
  // Render: 0 for a list of one value.
  float get_normalised_value() override;

  // Before opening, by the document side: the smallest and largest value of the fed list.
  void set_list_range(int16_t minimum, int16_t maximum) {
    list_min_ = minimum;
    list_max_ = maximum;
  }
  int16_t value() const;

 private:
  // Render.
  void send_choice();

  int16_t list_min_ = 0;
  int16_t list_max_ = 0;
  // The variable of "Choice"; written on the audio thread, read by the GUI thread's refresh.
  int16_t current_value_ = 0;
};
