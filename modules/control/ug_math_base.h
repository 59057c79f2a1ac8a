// Base of the modules that combine two audio inputs sample by sample into one output ("Multiply",
// "Divide", "Subtract", "Level Adj"): a static input is read once per stretch, two static inputs
// give one computed sample held for a block before the module sleeps, and a multiplying module
// goes static as soon as one static input is exactly 0. Its container owns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ug_base.h"

class ug_math_base : public ug_base {
 public:
  enum : int32_t {  // plug numbers
    PN_INPUT1 = 0,
    PN_INPUT2 = 1,
    PN_OUTPUT = 2,
  };

  void open() override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;
  // Voice set-up: one copy per voice only when both inputs come from the voice's note source.
  bool has_polyphony_input() override;

  // Render: each class's operation, with both inputs read sample by sample, with Input 2 read
  // once at the stretch's first sample, and with Input 1 read once.
  virtual void process_both(int32_t start, int32_t count) = 0;
  virtual void process_second_static(int32_t start, int32_t count) = 0;
  virtual void process_first_static(int32_t start, int32_t count) = 0;
  // Render: the first routine after both inputs went static, then the one that holds its result.
  void process_once(int32_t start, int32_t count);
  void process_hold(int32_t start, int32_t count);

 protected:
  // The three rows; help is Input 1's comment, flags1 and flags2 the inputs' flags.
  void list_plugs(std::vector<InterfaceObject>& rows, const std::string& help, int32_t flags1, int32_t flags2);

  float* input1_ = nullptr;
  float* input2_ = nullptr;
  float* output_ = nullptr;
  // A static input of exactly 0 makes the output a static 0.
  bool zero_shortcut_ = false;

 private:
  float held_ = 0.0f;
};
