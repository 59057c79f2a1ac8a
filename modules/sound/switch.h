// "Switch (1->Many)" (and the old "Z-Filter obsolete"): sends one input to one of its routed
// outputs, chosen by a list input. The routed outputs are the copies of "Spare Output" that the
// document side adds as they are wired; the output left behind reads 0 for about a block. Its
// container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ug_base.h"

class ug_switch : public ug_module<ug_switch> {
 public:
  enum : int32_t {  // plug numbers; routed outputs follow from PN_FIRST_ROUTED on
    PN_CHOICE = 0,
    PN_INPUT = 1,
    PN_SPARE_OUTPUT = 2,
    PN_FIRST_ROUTED = 2,
  };

  ug_switch() { set_process_routine(&ug_switch::process_copy); }
  void list_interface(std::vector<InterfaceObject>& rows) override;
  void open() override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render: the output Choice names takes the input; the one it leaves is cleared for a block.
  void select_output();

  // Render, as are the routines below.
  void process_copy(int32_t offset, int32_t count);
  void process_copy_clearing(int32_t offset, int32_t count);
  void process_static(int32_t offset, int32_t count);

  int16_t choice = 0;
  UPlug* selected_output = nullptr;

 private:
  int32_t clear_countdown_ = 0;
  const float* input_ = nullptr;
  float* selected_buffer_ = nullptr;
  float* previous_buffer_ = nullptr;
  int32_t input_state_ = ST_STOP;
};
