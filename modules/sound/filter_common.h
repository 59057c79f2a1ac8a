// What the filters share: their coefficient tables, kept for the whole process by name and sample
// rate; the guard that keeps their states out of denormal numbers; the silent block their unwired
// inputs read; and the once-a-second check and countdown that let a settled filter sleep.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

#include "engine/lookup_table.h"
#include "engine/ug_base.h"

// Fills every entry of a table for a sample rate.
using filter_table_fill = void (*)(ULookup& table, float sample_rate);

// The shared table of that name and size (the sample rate as a whole number, or -1 for a table
// that does not depend on it), sized and filled by its first user. Tables are added, never changed
// or freed, so an engine at another rate never refills a table under an engine that reads it.
// At open only; thread-safe, and without a lock once the table exists (voice copies open in the
// audio callback).
const ULookup& shared_filter_table(std::string_view name, int32_t size, float sample_rate,
                                   filter_table_fill fill);

// The size a table of the sample rate is requested with: the rate with its fraction dropped.
int32_t table_size_for_rate(float sample_rate);

// Audio thread: adding and taking away 1e-18 flushes values too small to matter to 0.
inline float flush_tiny(float x) { return (x + 1e-18f) - 1e-18f; }

// Audio thread: the cutoff in Hz of a pitch (1.0 = 10 V) that the coefficient tables do not cover,
// 1 volt per kHz or 1 volt per octave (5 V = 440 Hz), held at 0.495 of the rate. A negative
// frequency would let the state grow without bound: it becomes 0 Hz, and a NaN the top.
inline float cutoff_hz(float pitch, bool khz, float sample_rate) {
  float hz;
  if (khz) hz = pitch > 0.0f ? 10000.0f * pitch : 0.0f;
  else hz = 440.0f * std::exp2(10.0f * pitch - 5.0f);
  const float top = 0.495f * sample_rate;
  return hz < top ? hz : top;
}

// Audio thread: one second of samples after time, wrapping with the sample clock; never the same
// time, so that a check that schedules itself again cannot hold up a block.
inline uint32_t one_second_after(uint32_t time, float sample_rate) {
  const bool usable = sample_rate >= 1.0f && sample_rate < 4294967040.0f;
  return time + (usable ? static_cast<uint32_t>(sample_rate) : 1u);
}

// Audio thread: a change of Signal on a settled filter starts its once-a-second check again.
template <class F>
void restart_settle_check(F& filter, float sample_rate) {
  if (!filter.settled) return;
  filter.settled = false;
  filter.run_at(one_second_after(filter.GetClock(), sample_rate), &F::check_settled);
}

// Audio thread: counts a stretch of settled output; once a whole block is written the filter takes
// the sleep routine and the caller stops its outputs (true).
inline bool settled_block_written(ug_base& filter, int32_t count) {
  filter.samples_before_sleep -= count;
  if (filter.samples_before_sleep > 0) return false;
  filter.set_process_routine(&ug_base::process_sleep);
  return true;
}
