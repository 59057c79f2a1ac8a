/*
 * Fills one plug's block from either of two sources: a ramp while gliding, otherwise a constant
 * written until a countdown of one block's samples runs out. Then the whole buffer holds the value
 * and nothing more is written.
 */
#include "modules/control/smart_output.h"

#include "engine/sample_block.h"
#include "engine/ug_base.h"
#include "engine/uplug.h"

int32_t smart_output::block_size() const { return plug_->module->GetMaster()->GetBlockSize(); }

void smart_output::attach(UPlug* plug) {
  plug_ = plug;
  if (!ramp_) ramp_ = std::make_unique<output_ramp>();
  gliding_ = false;
  countdown_ = block_size();
}

// Render.
void smart_output::set_value_over(uint32_t time, float value, int32_t length) {
  if (value == value_) return;
  const int32_t mode = length > 0 ? mode_ : MODE_IMMEDIATE;
  switch (mode) {
    case MODE_IMMEDIATE:
      gliding_ = false;
      value_ = value;
      plug_->module->set_output_state(time, plug_, ST_ONE_OFF);
      break;
    // The ramp sends "ST_RUN" only when the plug does not stream yet, so re-aiming a glide in
    // progress sends nothing.
    case MODE_LINEAR:
      start_linear_ramp(time, ramp_, plug_, &value_, value, length);
      gliding_ = true;
      break;
    case MODE_SMOOTH:
      start_smooth_ramp(time, ramp_, plug_, &value_, value, length);
      gliding_ = true;
      break;
    default: break;
  }
  countdown_ = block_size();
}

// Render.
void smart_output::process(int32_t start, int32_t count, bool& can_sleep) {
  if (gliding_) {
    // The flag is only ever cleared here, so several outputs can share it.
    can_sleep = false;
    if (!ramp_->run(plug_->GetSampleBlock(), start, count)) {
      gliding_ = false;
      countdown_ = block_size();
    }
    return;
  }
  if (countdown_ > 0) {
    plug_->GetSampleBlock()->FillRange(start, count, value_);
    // With blocks of 96 and a jump at sample 40, 56 and then 96 samples are written, leaving -56;
    // hence the tests against zero by order, not equality.
    countdown_ -= count;
    can_sleep = false;
  }
}

// Render.
void smart_output::rearm() {
  if (countdown_ > 0) countdown_ = block_size();
}
