#include "engine/output_ramp.h"

#include "engine/interface_object.h"
#include "engine/sample_block.h"
#include "engine/ug_base.h"
#include "engine/uplug.h"

namespace {

// Shared start of both ramps; false when there is nothing to do.
output_ramp* prepare(uint32_t time, std::unique_ptr<output_ramp>& holder, UPlug* output, float* variable,
                     float target) {
  if (static_cast<double>(*variable) == static_cast<double>(target)) return nullptr;
  // Allocated once per holder, on its first ramp.
  if (!holder) holder = std::make_unique<output_ramp>();
  // Also on a reused ramp whose last run stopped the output: readers must see it stream again.
  output->SetState(time, ST_RUN);
  output_ramp* r = holder.get();
  r->current = *variable;
  r->target_variable = variable;
  r->target = target;
  r->output = output;
  return r;
}

// The last sample is forced to the target, so the first sample of a zero-length ramp is it.
void make_jump(output_ramp* r) {
  r->current = r->target;
  *r->target_variable = r->target;
  r->step = r->step_change = r->step_change_change = 0.0f;
  r->samples_left = 0;
}

}  // namespace

// Render.
void start_linear_ramp(uint32_t time, std::unique_ptr<output_ramp>& holder, UPlug* output, float* variable,
                       float target, int32_t count) {
  output_ramp* r = prepare(time, holder, output, variable, target);
  if (!r) return;
  if (count <= 0) return make_jump(r);
  r->step = (target - r->current) / static_cast<float>(count);
  r->step_change = 0.0f;
  r->step_change_change = 0.0f;
  r->samples_left = count - 1;
}

// Render.
void start_smooth_ramp(uint32_t time, std::unique_ptr<output_ramp>& holder, UPlug* output, float* variable,
                       float target, int32_t count) {
  output_ramp* r = prepare(time, holder, output, variable, target);
  if (!r) return;
  if (count <= 0) return make_jump(r);
  const float n = static_cast<float>(count);
  const float d = target - r->current;
  const float k = 1.0f / (n * n * n);
  r->step = d * k * (3.0f * n - 2.0f);
  r->step_change = d * k * (n - 2.0f) * 6.0f;
  r->step_change_change = d * k * -12.0f;
  r->samples_left = count - 1;
}

// Render.
bool output_ramp::run(USampBlock* block, int32_t start, int32_t count) {
  float* out = block->GetBlock();
  const int32_t end = start + count;
  for (int32_t i = start; i < end; ++i) {
    current += step;
    step += step_change;
    step_change += step_change_change;
    out[i] = current;
    if (--samples_left < 0) {
      current = target;
      *target_variable = target;
      out[i] = target;
      output->SetState(output->module->GetBlockStartTime() + static_cast<uint32_t>(i), ST_STOP);
      block->FillRange(i + 1, end - i - 1, target);
      return false;
    }
  }
  *target_variable = current;
  return true;
}
