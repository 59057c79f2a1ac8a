/*
 * Scales a signal by a gain derived from the volume, where 1.0 stands for 10 V. open fetches two
 * shared curve tables and points current_curve_ at one of them. A state change refreshes the held
 * gain when the volume or the curve is concerned, then picks the simplest routine the input states
 * allow: one constant value followed by sleep, a fixed gain, or a gain per sample. Only
 * process_curve reads the tables; the held gain comes straight from curve.
 */
#include "modules/sound/vca.h"

#include <algorithm>
#include <cmath>

#include "engine/sample_block.h"
#include "engine/sample_lanes.h"

namespace {

// Runs from 0 at v = 0 to 1 at v = 1, well below a straight line in between: v = 0.5 gives about
// 0.18. Above 1 it keeps growing.
double exponential_gain(double v) { return 1.0 - (1.0 - std::exp(-3.0 * (1.0 - v))) / (1.0 - std::exp(-3.0)); }

// Below -40 dB the curve falls three times as steeply, to -70 dB at 0 V; a is in dB.
double db_gain(double a) {
  // The two slopes meet at -40, so the curve has no jump; the lowest input, -50, becomes 3 * -10 -
  // 40 = -70.
  if (a < -40.0) a = 3.0 * (a + 40.0) - 40.0;
  // With the factor 0.1, 10 dB is a tenfold gain: -40 gives 0.0001, and -70 gives 0.0000001 rather
  // than zero.
  return std::pow(10.0, 0.1 * a);
}

}  // namespace

void ug_vca::make_exponential_table(ULookup& table) {
  table.SetSize(kCurveEntries);
  for (int32_t i = 0; i < kCurveEntries; ++i)
    table.SetValue(i, static_cast<float>(exponential_gain(i * static_cast<double>(0.001953125f))));
  table.SetFilled(true);
}

// One entry is 50 / 512 dB, so entry 0 stands for -50 before the bend and entry 512 for 0 dB,
// matching the 50 * v - 50 in curve.
void ug_vca::make_db_table(ULookup& table) {
  table.SetSize(kCurveEntries);
  for (int32_t i = 0; i < kCurveEntries; ++i)
    table.SetValue(i, static_cast<float>(db_gain(i * static_cast<double>(0.09765625f) - 50.0)));
  table.SetFilled(true);
}

void ug_vca::list_interface(std::vector<InterfaceObject>& rows) {
  // On the linear curve 5 V times 2 V is 0.5 * 0.2 = 0.1, the 1 V of the help text, so the
  // routines need no division by 10.
  rows.push_back(plug_row(PN_SIGNAL, "Signal")
                     .in()
                     .audio(&signal_)
                     .value("0")
                     .flags(IO_NEVER_POLYPHONIC)
                     .help("The 2 inputs are Multiplied (Ring Modulated). Then 'normalised' eg 5V multiplied "
                           "by 2 V = 1V, (5 * 2 ) / 10 "));
  rows.push_back(plug_row(PN_VOLUME, "Volume").in().audio(&volume_).value("8").flags(IO_POLYPHONIC_INPUT));
  rows.push_back(plug_row(PN_OUTPUT, "Output").out().audio(&output_).value("0"));
  rows.push_back(plug_row(PN_RESPONSE_CURVE, "Response Curve")
                     .parameter()
                     .choice(&response_curve)
                     .value("1")
                     .list("Decibel,Exponential,Linear")
                     .help("In db mode: 10V to 2V gives 0 to -40db, 2V to 0v gives -40db to -70db (silence)"));
}

void ug_vca::open() {
  // The curves depend on no sample rate: size -1.
  exponential_table_ = create_shared_lookup(kExponentialTableName, -1, make_exponential_table);
  db_table_ = create_shared_lookup(kDbTableName, -1, make_db_table);
  // A curve number outside the list keeps a table to read rather than none.
  current_curve_ = exponential_table_->GetEntries();
  select_curve_table();
  feed_unwired_audio_inputs();
  ug_base::open();
}

bool ug_vca::has_polyphony_input() {
  return (get_plug(PN_SIGNAL)->flags & PF_FROM_NOTE_SOURCE) && (get_plug(PN_VOLUME)->flags & PF_FROM_NOTE_SOURCE);
}

// The linear curve leaves the pointer where it was, since process_linear reads no table.
void ug_vca::select_curve_table() {
  if (response_curve == RC_DECIBEL) current_curve_ = db_table_->GetEntries();
  else if (response_curve == RC_EXPONENTIAL) current_curve_ = exponential_table_->GetEntries();
}

// Render.
float ug_vca::curve(float volume) const {
  // A NaN volume fails the comparison and counts as 0 as well.
  const double v = volume > 0.0f ? volume : 0.0;
  switch (response_curve) {
    case RC_DECIBEL: return static_cast<float>(db_gain(50.0 * v - 50.0));
    case RC_EXPONENTIAL: return static_cast<float>(exponential_gain(v));
    case RC_LINEAR: return static_cast<float>(v);
    default: return 0.0f;
  }
}

// Render.
void ug_vca::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const int32_t plug = c->to->GetIndex();
  if (plug == PN_RESPONSE_CURVE) select_curve_table();
  // A new curve changes the gain of a static volume as much as a new volume does.
  if (plug == PN_VOLUME || plug == PN_RESPONSE_CURVE) gain = curve(get_plug(PN_VOLUME)->GetSample());

  const UPlug* const signal = get_plug(PN_SIGNAL);
  const UPlug* const volume = get_plug(PN_VOLUME);
  int32_t s = std::max(signal->state, volume->state);
  // A static zero signal gives zero at any finite gain, so even a running volume ends in
  // process_static, where an outdated held gain does no harm.
  if (signal->state != ST_RUN && signal->GetSample() == 0.0f) s = ST_ONE_OFF;
  const float v = volume->GetSample();
  const bool silent = volume->state != ST_RUN && (response_curve == RC_LINEAR ? v == 0.0f : v <= 0.0f);
  if (silent) s = ST_ONE_OFF;
  if (silent || s < ST_RUN) {
    set_process_routine(&ug_vca::process_static);
    reset_sleep_countdown();
  } else if (volume->state != ST_RUN) {
    set_process_routine(&ug_vca::process_fixed_gain);
  } else if (response_curve == RC_LINEAR) {
    set_process_routine(&ug_vca::process_linear);
  } else {
    set_process_routine(&ug_vca::process_curve);
  }
  get_plug(PN_OUTPUT)->SetState(time, s);
}

// Render.
void ug_vca::process_static(int32_t offset, int32_t count) {
  // The next line reads signal_[offset] whatever the count, so an empty stretch must not reach it.
  if (count <= 0) return;
  std::fill_n(output_ + offset, count, gain * signal_[offset]);
  samples_before_sleep -= count;
  if (samples_before_sleep <= 0) set_process_routine(&ug_vca::process_sleep);
}

// Render.
void ug_vca::process_fixed_gain(int32_t offset, int32_t count) {
  scale_samples(output_, signal_, gain, offset, count);
}

// Render.
void ug_vca::process_linear(int32_t offset, int32_t count) {
  const float* const in = signal_;
  const float* const vol = volume_;
  float* const out = output_;
  // Negative and NaN volumes give a gain of 0, but the top is not limited: 12 V is a gain of 1.2.
  for (int32_t i = offset; i < offset + count; ++i) out[i] = in[i] * (vol[i] > 0.0f ? vol[i] : 0.0f);
}

// Render.
void ug_vca::process_curve(int32_t offset, int32_t count) {
  const float* const in = signal_;
  const float* const vol = volume_;
  const float* const table = current_curve_;
  float* const out = output_;
  for (int32_t i = offset; i < offset + count; ++i) {
    const float v = vol[i];
    float g;
    if (v > 1.0f) {
      g = curve(v);  // above 10 V the tables end
    } else {
      // Also a NaN volume reads the table's 0 V entry.
      const float x = v > 0.0f ? 512.0f * v : 0.0f;
      // A volume of 0.3 gives x = 153.6, so k = 153 and t = 0.6: 0.4 of entry 153 plus 0.6 of
      // entry 154. At exactly 1.0, k is 512 and entry 513 is still read, which is why the tables
      // hold 514 entries.
      const int32_t k = static_cast<int32_t>(x);
      const float t = x - static_cast<float>(k);
      g = (1.0f - t) * table[k] + t * table[k + 1];
    }
    out[i] = g * in[i];
  }
}
