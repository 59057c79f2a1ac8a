// One output plug of a module whose value changes only at event times: it writes the value into
// the plug's block, tells the connected modules when the output starts and stops changing, can
// glide to a new value instead of jumping, and tells its module when it has nothing left to
// write so that the module may sleep. Modules own theirs as members; render only.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/output_ramp.h"

class UPlug;

class smart_output {
 public:
  enum : int32_t { MODE_IMMEDIATE = 0, MODE_LINEAR = 1, MODE_SMOOTH = 2 };

  // An element of an array of smart outputs glides linearly over 4 samples.
  smart_output() : smart_output(MODE_LINEAR, 4) {}
  smart_output(int32_t mode, int32_t length) : length_(length), mode_(mode) {}
  smart_output(const smart_output&) = delete;
  smart_output& operator=(const smart_output&) = delete;

  // At module open: binds the output plug; the initial value is written over one whole block.
  // The glide record is made here, so that glides on the audio thread never allocate.
  void attach(UPlug* plug);
  // Render: a new value at an absolute sample time, reached over length samples in this
  // output's mode (immediately when length is 0 or less).
  void set_value_over(uint32_t time, float value, int32_t length);
  // Render.
  void set_value(uint32_t time, float value) { set_value_over(time, value, length_); }
  // Render: writes the stretch of count samples from index start of the current block;
  // clears can_sleep while there is still something to write.
  void process(int32_t start, int32_t count, bool& can_sleep);
  // Render (the module's resume): a value that was still settling is written over a whole
  // block again.
  void rearm();

  void set_mode(int32_t mode) { mode_ = mode; }
  float value() const { return value_; }
  bool is_gliding() const { return gliding_; }
  bool is_settled() const { return !gliding_ && countdown_ <= 0; }

 private:
  int32_t block_size() const;

  float value_ = 0.0f;
  // Kept from attach on; gliding_ says whether it is in use.
  std::unique_ptr<output_ramp> ramp_;
  bool gliding_ = false;
  UPlug* plug_ = nullptr;
  int32_t length_;
  int32_t mode_;
  int32_t countdown_ = 0;
};
