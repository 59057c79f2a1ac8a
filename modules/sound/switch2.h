// "Switch (Many->1)": passes one of its routed inputs to its output, chosen by a list input.
// The routed inputs are the copies of "Spare Input" that the document side adds as they are
// wired. Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ug_base.h"

class ug_switch2 : public ug_module<ug_switch2> {
 public:
  enum : int32_t {  // plug numbers; routed inputs follow from PN_FIRST_ROUTED on
    PN_CHOICE = 0,
    PN_OUTPUT = 1,
    PN_SPARE_INPUT = 2,
    PN_FIRST_ROUTED = 2,
  };

  ug_switch2() { set_process_routine(&ug_switch2::process_copy); }
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: one state per routed input, all stopped.
  void open() override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render.
  void select_input();
  void choose_routine();

  // Render, as are the routines below.
  void process_copy(int32_t offset, int32_t count);
  void process_static(int32_t offset, int32_t count);

  int16_t choice = 0;
  int16_t effective_choice = 0;

 private:
  std::vector<int32_t> input_states_;
  const float* selected_ = nullptr;
  float* output_ = nullptr;
};
