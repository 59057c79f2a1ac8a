/*
 * Passes segment lists from an editor thread to running envelopes and plays them as straight
 * ramps. publish stores the newest list in an atomic pointer, and each instance counts itself on
 * the list it reads, which tells publish what it may free. At open, or on the panel code, an
 * instance takes the newest list and works out its sustain and end segments; start_segment then
 * turns the current record into a per-sample step. The field increment doubles as a flag: zero
 * means stationary, so it must be non-zero before start_segment for a ramp to begin.
 */
#include "modules/sound/envelope_ms.h"

#include <algorithm>

void env_segment_lists::publish(std::vector<env_segment> records) {
  if (records.size() > kMaxRecords) records.resize(kMaxRecords);
  // The added END record describes a fall to 0 at 10 units per second, 0.1 s from level 1.0. A
  // full list gives up its last record for it: 5000 plain records are cut to 4096, then become
  // 4095 plus END.
  if (records.empty() || records.back().kind != env_segment::END) {
    if (records.size() == kMaxRecords) records.pop_back();
    records.push_back({0.0f, 10.0f, env_segment::END});
  }
  auto fresh = std::make_unique<entry>();
  fresh->records = std::move(records);
  std::lock_guard<std::mutex> lock(writer_);
  entries_.push_back(std::move(fresh));
  newest_.store(entries_.back().get());
  // Every read of the counts follows the store above: an instance that loaded an older list before
  // it is either still counted in taking_ or already counted on that list.
  if (taking_.load() != 0) return;
  // With use counts 0, 1, 0, 0 from oldest to newest, keep_from is 2: the first list is freed, the
  // second stays because it is read, and the last two stay whatever their count. After the early
  // return above, a later publish does this work.
  const size_t keep_from = entries_.size() >= 2 ? entries_.size() - 2 : 0;
  size_t kept = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (i < keep_from && entries_[i]->use_count.load() == 0) continue;
    // Closes the gaps in place and keeps the order, oldest first, on which keep_from relies.
    entries_[kept++] = std::move(entries_[i]);
  }
  entries_.resize(kept);
}

// Render.
env_segment_lists::entry* env_segment_lists::take_newest(entry* held) {
  // From here held may be freed by a publisher, so the caller must replace every pointer into it
  // with the result.
  leave(held);
  // Raised before the load: between reading the pointer and counting itself, the instance shows in
  // no use_count, and taking_ is what stops publish from freeing the list in that gap.
  taking_.fetch_add(1);
  entry* newest = newest_.load();
  if (newest) newest->use_count.fetch_add(1);
  taking_.fetch_sub(1);
  return newest;
}

ug_envelope_ms::ug_envelope_ms() {
  set_segment_routine(&ug_envelope_base::segment_hold);
  sustain_segment = 0;
  end_segment = 0;
  segment_count = 1;
}

void ug_envelope_ms::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_GATE, "Gate")
                     .in()
                     .audio()
                     .value("1")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Triggers the Attack phase when greater then 0 V "));
  rows.push_back(plug_row(PN_OVERALL_LEVEL, "Overall Level")
                     .in()
                     .audio()
                     .value("10")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Controls the overall output level.  Handy for adding Velocity sensitivity"));
  rows.push_back(plug_row(PN_SIGNAL_OUT, "Signal Out").out().audio().value("0"));
  rows.push_back(plug_row(PN_IGNORE_PROGRAM_CHANGE, "Ignore Program Change")
                     .parameter()
                     .boolean(&ignore_program_change)
                     .value("0")
                     .help("Prevents this control responding to patch changes from 'Patch Select' module"));
}

std::unique_ptr<ug_base> ug_envelope_ms::clone() {
  std::unique_ptr<ug_base> copy = ug_base::clone();
  auto* env = static_cast<ug_envelope_ms*>(copy.get());
  env->sort_order = sort_order - 1;
  env->lists_ = lists_;
  return copy;
}

void ug_envelope_ms::open() {
  ug_envelope_base::open();
  // start_segment below reads this as stationary and so sets up a hold, not a ramp.
  increment = 0.0f;
  attach_segments();
  // Past the end: finished, until a gate starts the envelope.
  current_segment = static_cast<int16_t>(end_segment + 1);
  start_segment();
}

void ug_envelope_ms::close() {
  // Gives up the count so that a later publish can free the list; the pointers are cleared because
  // the records may then vanish.
  env_segment_lists::leave(held_);
  held_ = nullptr;
  segments = nullptr;
  record_count = 0;
  ug_envelope_base::close();
}

// Render.
void ug_envelope_ms::OnUiNotify(int32_t code, int32_t value) {
  if (code != kSegmentsChanged) {
    ug_envelope_base::OnUiNotify(code, value);
    return;
  }
  // Before open the module has no buffers yet; open attaches the newest list itself.
  if (GetFlags() & UGF_OPEN) segments_changed();
}

// Render.
void ug_envelope_ms::attach_segments() {
  held_ = lists_->take_newest(held_);
  segments = held_ ? held_->records.data() : nullptr;
  record_count = held_ ? static_cast<int32_t>(held_->records.size()) : 0;
  int32_t sustain = -1;
  int32_t end = 0;
  // Kinds PLAIN, SUSTAIN, PLAIN, END give sustain 1, end 3 and a count of 4. The last SUSTAIN
  // before the first END wins, and records after that END are ignored. A list that opens with END
  // gives 0 for both.
  if (record_count > 0 && segments[0].kind != env_segment::END) {
    // A list always closes with an END record; its length bounds the walk all the same.
    for (int32_t i = 0; i + 1 < record_count; ++i) {
      if (segments[i].kind == env_segment::SUSTAIN) sustain = i;
      end = i + 1;
      if (segments[i + 1].kind == env_segment::END) break;
    }
  }
  end_segment = static_cast<int16_t>(end);
  segment_count = static_cast<int16_t>(end + 1);
  // Without a SUSTAIN record the sustain point is the end segment.
  sustain_segment = static_cast<int16_t>(sustain < 0 ? end : sustain);
}

// Render.
void ug_envelope_ms::segments_changed() {
  attach_segments();
  // The new list may be shorter, and a finished envelope stands at end + 1.
  if (current_segment > end_segment) current_segment = end_segment;
  if (current_segment == sustain_segment && segments && target != segments[sustain_segment].level) {
    // The value only marks the segment as moving, so that start_segment takes its ramp branch; the
    // real step is worked out there from the slope.
    increment = 1.0f;
    if (plug_streams(gate_plug)) set_process_routine(&ug_envelope_base::process_gate_streaming);
    else set_process_routine(&ug_envelope_base::process_gate_static);
  }
  // An envelope that has ended at level 0 stays silent; others pick up the new slope and level
  // from where they are.
  if (current_segment < end_segment || level != 0.0f) start_segment();
}

// Render.
void ug_envelope_ms::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  if (c->to->GetIndex() == gate_plug) {
    if (state == ST_RUN) {
      set_process_routine(&ug_envelope_base::process_gate_streaming);
    } else {
      set_process_routine(&ug_envelope_base::process_gate_static);
      // A gate that no longer streams has no samples to watch for a crossing, so its settled value
      // is acted on here.
      on_gate_change(c->to->GetSample());
    }
  }
  start_segment();
}

// Render.
void ug_envelope_ms::start_segment() {
  const bool overall_streams = plug_streams(overall_plug);
  // Past the end (finished) or before the start, the nearest segment of the list.
  const int32_t segment = std::clamp<int32_t>(current_segment, 0, end_segment);
  if (increment == 0.0f || !segments) {
    increment = 0.0f;
    if (overall_streams) {
      set_segment_routine(&ug_envelope_base::segment_hold_overall);
      set_output_state(clock_, get_plug(signal_out_plug), ST_RUN);
    } else {
      // A steady level needs one reading only, and the output can be marked as stopped because its
      // value no longer changes.
      overall = get_plug(overall_plug)->GetSample();
      set_segment_routine(&ug_envelope_base::segment_hold);
      reset_sleep_countdown();
      set_output_state(clock_, get_plug(signal_out_plug), ST_STOP);
    }
    return;
  }
  if (overall_streams) set_segment_routine(&ug_envelope_base::segment_ramp_overall);
  else set_segment_routine(&ug_envelope_base::segment_ramp);
  // Per second to per sample: a slope of 10 at 44100 Hz is about 0.000227, or 4410 samples for a
  // full 1.0.
  increment = segments[segment].slope / sample_rate_;
  target = segments[segment].level;
  // Overrides the record's slope and level. From level 0.6 the step is 0.04, so 0 is reached in 15
  // samples; prepare_fixed_ramp supplies the direction.
  if (forced_release) {
    target = 0.0f;
    increment = level * kForcedReleaseStep;
  }
  prepare_fixed_ramp();
  set_output_state(clock_, get_plug(signal_out_plug), ST_RUN);
}
