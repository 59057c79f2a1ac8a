// What the filters share: their coefficient tables, shared by every engine of the process by name and
// sample rate; the guard that keeps their states out of denormal numbers; the silent block their unwired
// inputs read; and the once-a-second check and countdown that let a settled filter sleep.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/finite_samples.h"
#include "engine/lookup_table.h"
#include "engine/ug_base.h"

// Fills every entry of a table for a sample rate.
using filter_table_fill = void (*)(ULookup& table, float sample_rate);

// The entries of every shared filter table.
inline constexpr int32_t kFilterTableEntries = 514;

// At open: the module's shared table of that name, requested with size (table_size_for_rate of
// the sample rate, or -1 for a table that does not depend on it), given kFilterTableEntries
// entries and filled by its first user.
const ULookup& shared_filter_table(ug_base& module, const std::string& name, int32_t size, float sample_rate,
                                   filter_table_fill fill);

// Render: adding and taking away 1e-18 flushes values too small to matter to 0. Above 2^-35,
// 1e-18 lies under half a value's last place and the two additions give the value back, so
// such values (nearly all) skip them: a filter's feedback path then waits for a predicted branch
// instead of two additions.
inline float flush_tiny(float x) {
  if (__builtin_expect(std::fabs(x) > 0x1p-35f, 1)) return x;
  return (x + 1e-18f) - 1e-18f;
}

// Render: the cutoff in Hz of a pitch (1.0 = 10 V) that the coefficient tables do not cover,
// 1 volt per kHz or 1 volt per octave (5 V = 440 Hz), held at 0.495 of the rate. A negative
// frequency would let the state grow without bound: it becomes 0 Hz, and a NaN the top.
inline float cutoff_hz(float pitch, bool khz, float sample_rate) {
  float hz;
  if (khz) hz = pitch > 0.0f ? 10000.0f * pitch : 0.0f;
  else hz = 440.0f * std::exp2(10.0f * pitch - 5.0f);
  const float top = 0.495f * sample_rate;
  return hz < top ? hz : top;
}

// Render: one second of samples after time, wrapping with the sample clock; never the same
// time, so that a check that schedules itself again cannot hold up a block.
inline uint32_t one_second_after(uint32_t time, float sample_rate) {
  const bool usable = sample_rate >= 1.0f && sample_rate < 4294967040.0f;
  return time + (usable ? static_cast<uint32_t>(sample_rate) : 1u);
}

// Render: a change of Signal on a settled filter starts its once-a-second check again.
template <class F>
void restart_settle_check(F& filter, float sample_rate) {
  if (!filter.settled) return;
  filter.settled = false;
  filter.run_at(one_second_after(filter.GetClock(), sample_rate), &F::check_settled);
}

// Render: counts a stretch of settled output; once a whole block is written the filter takes
// the sleep routine and the caller stops its outputs (true).
inline bool settled_block_written(ug_base& filter, int32_t count) {
  filter.samples_before_sleep -= count;
  if (filter.samples_before_sleep > 0) return false;
  filter.set_process_routine(&ug_base::process_sleep);
  return true;
}
