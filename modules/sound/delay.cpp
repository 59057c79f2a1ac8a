#include "modules/sound/delay.h"

#include <algorithm>
#include <cmath>

#include "engine/finite_samples.h"

namespace {

// The line's length for a rate and a time: at least one sample, at most 10 s, and never more
// than a length's type holds, whatever the rate.
int32_t line_length_for(float rate, float seconds) {
  const double whole = std::floor(static_cast<double>(rate));
  const double limit = std::clamp(static_cast<double>(ug_delay::kMaxSeconds) * whole, 1.0, 2147483647.0);
  const double samples = static_cast<double>(rate) * static_cast<double>(seconds);
  if (!(samples >= 1.0)) return 1;  // a NaN time or rate too
  return static_cast<int32_t>(std::min(samples, limit));
}

// The read point for a modulation value: +5 V reads the oldest sample, -5 V the newest.
inline int32_t offset_for(float modulation, int32_t length, float& fraction) {
  const float a = (0.5f - modulation) * static_cast<float>(length);
  fraction = a - std::floor(a);
  if (!(a > 0.0f)) return 0;  // a NaN too
  if (a >= static_cast<float>(length)) return length - 1;
  return static_cast<int32_t>(a);
}

}  // namespace

void ug_delay::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_SIGNAL_IN, "Signal In").in().audio(&signal_in_).flags(IO_NEVER_POLYPHONIC));
  rows.push_back(plug_row(PN_MODULATION, "Modulation")
                     .in()
                     .audio(&modulation_)
                     .value("5")
                     .list("5,-5,5,-5")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Varies the delay time dynamically ( -5V to +5V )"));
  rows.push_back(plug_row(PN_SIGNAL_OUT, "Signal Out").out().audio(&signal_out_));
  rows.push_back(plug_row(PN_DELAY_TIME, "Delay Time (secs)")
                     .parameter()
                     .number(&max_delay_time)
                     .value("0.25")
                     .help("Max delay time in Seconds. Limited to maximum 10s."));
  rows.push_back(plug_row(PN_INTERPOLATE, "Interpolate Output")
                     .parameter()
                     .boolean(&interpolate)
                     .value("0")
                     .help("Provides smoother modulation of delay time, but increases CPU load"));
  rows.push_back(plug_row(PN_FEEDBACK, "Feedback").in().audio(&feedback_in_).value("0").list("10,0,10,0"));
}

void ug_delay::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
  const float rate = GetMaster()->GetSampleRate();
  const int32_t capacity = line_length_for(rate, kMaxSeconds);
  if (line_.size() != static_cast<size_t>(capacity))
    line_ = os::resident_array<float>(static_cast<size_t>(capacity));
  build_line();
  set_read_offset(get_plug(PN_MODULATION)->GetSample());
  feedback = get_plug(PN_FEEDBACK)->GetSample();
  choose_routine();
  set_output_state(GetClock(), get_plug(PN_SIGNAL_OUT), ST_RUN);
}

// Render.
void ug_delay::build_line() {
  line_length =
      std::min(line_length_for(GetMaster()->GetSampleRate(), max_delay_time), static_cast<int32_t>(line_.size()));
  std::fill_n(line_.get(), line_length, 0.0f);
  write_index = 0;
}

// Render.
void ug_delay::set_read_offset(float modulation) {
  read_offset = offset_for(modulation, line_length, read_fraction);
}

// Render.
void ug_delay::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  switch (c->to->GetIndex()) {
    case PN_DELAY_TIME:
      build_line();
      set_read_offset(get_plug(PN_MODULATION)->GetSample());
      break;
    case PN_MODULATION: set_read_offset(get_plug(PN_MODULATION)->GetSample()); break;
    case PN_FEEDBACK: feedback = get_plug(PN_FEEDBACK)->GetSample(); break;
    default: break;
  }
  choose_routine();
}

void ug_delay::choose_routine() {
  const bool modulated = get_plug(PN_MODULATION)->state == ST_RUN;
  const bool feedback_streams = get_plug(PN_FEEDBACK)->state == ST_RUN;
  const int32_t which = (interpolate ? 4 : 0) + (modulated ? 2 : 0) + (feedback_streams ? 1 : 0);
  static constexpr void (ug_delay::*kRoutines[])(int32_t, int32_t) = {
      &ug_delay::process<false, false, false>, &ug_delay::process<false, false, true>,
      &ug_delay::process<false, true, false>,  &ug_delay::process<false, true, true>,
      &ug_delay::process<true, false, false>,  &ug_delay::process<true, false, true>,
      &ug_delay::process<true, true, false>,   &ug_delay::process<true, true, true>,
  };
  set_process_routine(kRoutines[which]);
}

// Render: the line never keeps an infinity or a NaN. One that it took in would come round again
// and again through the feedback (even at 0, as NaN times 0 is NaN), long after the input that
// brought it is gone: the samples just written are checked and such a sample becomes 0.
void ug_delay::clear_non_finite_written(int32_t from, int32_t count) {
  float* const line = line_.get();
  if (count >= line_length) {  // a line shorter than the stretch was written all over
    from = 0;
    count = line_length;
  }
  while (count > 0) {
    const int32_t n = std::min(count, line_length - from);
    if (!all_finite(line + from, n)) zero_non_finite(line + from, n);
    count -= n;
    from = 0;
  }
}

// Render.
template <bool kInterpolate, bool kModulated, bool kFeedbackStreams>
void ug_delay::process(int32_t offset, int32_t count) {
  float* const line = line_.get();
  const int32_t length = line_length;
  const float* const in = signal_in_;
  const float* const modulation = modulation_;
  const float* const feedback_in = feedback_in_;
  float* const out = signal_out_;
  int32_t w = write_index;
  int32_t read = read_offset;
  float fraction = read_fraction;
  for (int32_t i = offset; i < offset + count; ++i) {
    if constexpr (kModulated) read = offset_for(modulation[i], length, fraction);
    int32_t r = w + read;
    if (r >= length) r -= length;
    float x = line[r];
    if constexpr (kInterpolate) {
      const int32_t next = r + 1 == length ? 0 : r + 1;
      x = (1.0f - fraction) * x + fraction * line[next];
    }
    out[i] = x;
    const float gain = kFeedbackStreams ? feedback_in[i] : feedback;
    // Adding and taking away a tiny value flushes a decaying tail's denormals to zero.
    line[w] = x * gain + in[i] + 1e-18f - 1e-18f;
    if (++w == length) w = 0;
  }
  clear_non_finite_written(write_index, count);
  write_index = w;
  if constexpr (kModulated) {
    read_offset = read;
    read_fraction = fraction;
  }
}
