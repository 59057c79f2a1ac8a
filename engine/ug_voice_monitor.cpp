#include "engine/ug_voice_monitor.h"

#include "engine/ug_container.h"

ug_voice_monitor::ug_voice_monitor() { sort_order = 0; }

std::unique_ptr<ug_base> ug_voice_monitor::clone() {
  std::unique_ptr<ug_base> copy = ug_base::clone();
  if (parent_container) static_cast<ug_voice_monitor*>(copy.get())->voice_ = &parent_container->last_voice();
  return copy;
}

void ug_voice_monitor::open() {
  ug_base::open();
  set_process_routine(&ug_voice_monitor::process_nothing);
  streaming_ = ST_RUN;
  run_at(clock_ + 4, &ug_voice_monitor::recount);
}

// Render.
void ug_voice_monitor::HandleEvent(ug_event* e) {
  if (e->type != UET_STAT_CHANGE) return ug_base::HandleEvent(e);
  input_array_.SetInputState(static_cast<connector*>(e->payload), e->param);
  recount();
}

// Render.
void ug_voice_monitor::recount() {
  countdown_ = GetMaster()->GetBlockSize();
  streaming_ = input_array_.streaming_count() > 0 ? ST_RUN : ST_STOP;
}

// Render.
void ug_voice_monitor::process_block(int32_t count) {
  ug_base::process_block(count);
  if (streaming_ == ST_RUN) return;
  countdown_ -= count;
  // Judged only where an engine block ends, so that the host's buffer sizes never move the
  // moment a voice is suspended.
  if (static_cast<int32_t>(clock_ - GetBlockStartTime()) != GetMaster()->GetBlockSize()) return;
  if (countdown_ >= 0 || !voice_ || !voice_->note_source || voice_->note_off_time == Voice::kNoteHeld) return;
  if (!sample_time_before(static_cast<uint32_t>(voice_->note_off_time), clock_ - kReleaseMargin)) return;
  // To the note source that picks the voices (voice 0's), which runs first in every piece: the
  // voice is then reset before any note of the next block is given a voice, however the host's
  // buffers cut that block.
  ug_base* picker = parent_container ? parent_container->voice_at(0).note_source : nullptr;
  (picker ? picker : voice_->note_source)->add_event(NewEvent(clock_, UET_SUSPEND, 0, 0, voice_), true);
}
