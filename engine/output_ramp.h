// Glides an output's value to a target over a number of samples; the smart output that starts
// it keeps it for reuse.
#pragma once

#include <cstdint>
#include <memory>

class UPlug;
class USampBlock;

struct output_ramp {
  float step = 0.0f;
  float step_change = 0.0f;
  float step_change_change = 0.0f;
  float current = 0.0f;
  int32_t samples_left = 0;
  float* target_variable = nullptr;
  float target = 0.0f;
  UPlug* output = nullptr;

  // Render: writes count samples from start; false once the target is reached, when the
  // output is sent "ST_STOP" at that sample and the rest of the count holds the target.
  bool run(USampBlock* block, int32_t start, int32_t count);
};

// Render: a straight line from the variable's value to target over count samples.
// A count of 0 or less jumps to the target.
void start_linear_ramp(uint32_t time, std::unique_ptr<output_ramp>& holder, UPlug* output, float* variable,
                       float target, int32_t count);
// Render: a cubic that leaves and arrives with zero slope.
void start_smooth_ramp(uint32_t time, std::unique_ptr<output_ramp>& holder, UPlug* output, float* variable,
                       float target, int32_t count);
