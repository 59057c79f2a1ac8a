// "Step Counter": one of its "Out" plugs is high at a time, and each rising clock edge moves the
// high output on to the next, back to the first after the last; "Reset" returns it to the first
// and holds it there while high. Its container owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/control/ug_logic_complex.h"

class ug_logic_counter : public ug_module<ug_logic_counter, ug_logic_complex> {
 public:
  enum : int32_t {  // plug numbers
    PN_CLOCK = 0,
    PN_RESET = 1,
    PN_OUT = 2,  // the first output
  };

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: counts the steps and raises the first output.
  void open() override;
  // Render.
  void evaluate() override;

  int32_t steps() const { return steps_; }

 protected:
  // Engine start: the steps are the outputs before the document's spare "Out", or all outputs
  // when extra is 0; never more than the outputs that exist.
  void set_steps(int32_t extra_plugs);

 private:
  int32_t steps_ = 0;
  int32_t count_ = 0;
  bool reset_level_ = false;
  bool clock_level_ = false;
};
