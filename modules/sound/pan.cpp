/*
 * Multiplies one input by two gains, each the product of a fade-law weight of the pan position and
 * a volume gain. While both controls hold still, on_plug_state_change() works the products out
 * once into gain1 and gain2 for a plain loop; while either streams, run_modulated() works them out
 * per sample and ignores the stored pair. The curves are shared tables taken in open(), and
 * law_table_ has to be selected again when the fade law changes. With no input streaming, the
 * static routine writes until a countdown ends and then hands over to sleep.
 */
#include "modules/sound/pan.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include "modules/sound/vca.h"

void ug_pan::make_sqrt_law_table(ULookup& table) {
  table.SetSize(ug_vca::kCurveEntries);
  // law() reads at 512 * weight, so entry 512 is full weight. The squares of the two gains add up
  // to 1: at the centre both read entry 256, 0.7071.
  for (int32_t i = 0; i < ug_vca::kCurveEntries; ++i) table.SetValue(i, static_cast<float>(std::sqrt(i / 512.0)));
  table.SetFilled(true);
}

void ug_pan::make_sine_law_table(ULookup& table) {
  table.SetSize(ug_vca::kCurveEntries);
  // A quarter sine over entries 0 to 512. It meets the square root at the centre but is lower
  // below it: weight 0.25 reads entry 128, 0.383 against 0.5.
  for (int32_t i = 0; i < ug_vca::kCurveEntries; ++i)
    table.SetValue(i, static_cast<float>(std::sin(i * static_cast<double>(std::numbers::pi_v<float>) / 1024.0)));
  table.SetFilled(true);
}

void ug_pan::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_INPUT, "Input")
                     .in()
                     .audio(&input_)
                     .value("0")
                     .flags(IO_NEVER_POLYPHONIC)
                     .help("Audio signal input"));
  rows.push_back(plug_row(PN_PAN, "Pan")
                     .in()
                     .audio(&pan_)
                     .value("0")
                     .list("5,-5,5,-5")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("-5V = Left, +5V = Right"));
  rows.push_back(plug_row(PN_LEFT_OUT, "Left Out").out().audio(&left_out_).value("5"));
  rows.push_back(plug_row(PN_RIGHT_OUT, "Right Out").out().audio(&right_out_).value("5"));
  rows.push_back(plug_row(PN_VOLUME, "Volume")
                     .in()
                     .audio(&volume_)
                     .value("8")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Controls the Volume of the input signal. 10 V = original volume, 0 V = silence"));
  rows.push_back(plug_row(PN_FADE_LAW, "Fade Law")
                     .parameter()
                     .choice(&fade_law)
                     .value("1")
                     .list(kFadeLawList)
                     .help("Chooses different cross fade laws"));
}

void ug_pan::open() {
  sqrt_table_ = create_shared_lookup(kSqrtTableName, -1, make_sqrt_law_table);
  sine_table_ = create_shared_lookup(kSineTableName, -1, make_sine_law_table);
  db_table_ = create_shared_lookup(ug_vca::kDbTableName, -1, ug_vca::make_db_table);
  select_law_table();
  feed_unwired_audio_inputs();
  ug_base::open();
}

bool ug_pan::has_polyphony_input() {
  const auto from_voice = [this](int32_t plug) { return (get_plug(plug)->flags & PF_FROM_NOTE_SOURCE) != 0; };
  // 0, 1 and 4 are PN_INPUT, PN_PAN and PN_VOLUME.
  return from_voice(0) && (from_voice(1) || from_voice(4));
}

// Equal Intensity gets the square root table too but does not read it: law_weights() and the
// linear loop use the weight itself.
void ug_pan::select_law_table() { law_table_ = fade_law == FL_EQUAL_POWER ? sine_table_ : sqrt_table_; }

// Render. A NaN position counts as +5 V.
float ug_pan::position_weight(float position) {
  // A position of +2.5 V is 0.25 and gives 0.25; -8 V gives 1.3, which is held at 1.
  const float a = 0.5f - position;
  if (!(a > 0.0f)) return 0.0f;
  return a < 1.0f ? a : 1.0f;
}

// Render.
void ug_pan::set_position_gains(float position) {
  std::tie(gain1, gain2) = law_weights(position_weight(position));
}

// Render. A NaN volume counts as 0 V.
float ug_pan::volume_gain(float volume) const {
  // Above 10 V the curve goes on by formula instead of the table: 1 at 10 V, 10 at 12 V.
  if (volume > 1.0f) return static_cast<float>(std::pow(10.0, 5.0 * volume - 5.0));
  return db_table_->GetValueInterpolated(volume > 0.0f ? 512.0f * volume : 0.0f);
}

// Render.
void ug_pan::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const int32_t plug = c->to->GetIndex();
  // Comes before the gains, which are read through law_table_.
  if (plug == PN_FADE_LAW) select_law_table();
  if ((plug == PN_VOLUME || plug == PN_PAN || plug == PN_FADE_LAW) && state < ST_RUN) {
    // gain1 and gain2 hold position times volume, so a change of either control starts again from
    // the position weights; scaling the old values would pile one volume on another.
    set_position_gains(get_plug(PN_PAN)->GetSample());
    const float g = volume_gain(get_plug(PN_VOLUME)->GetSample());
    gain1 *= g;
    gain2 *= g;
  }
  const int32_t input = get_plug(PN_INPUT)->state;
  const int32_t pan = get_plug(PN_PAN)->state;
  const int32_t volume = get_plug(PN_VOLUME)->state;
  // One streaming control is enough, as run_modulated() reads both per sample.
  if (pan == ST_RUN || volume == ST_RUN) {
    if (fade_law == FL_EQUAL_INTENSITY) set_process_routine(&ug_pan::process_modulated_linear);
    else set_process_routine(&ug_pan::process_modulated_table);
  } else if (input == ST_RUN) {
    set_process_routine(&ug_pan::process_fixed_gains);
  } else {
    // process_static() counts this down, so each change gets a fresh run of output before sleep.
    reset_sleep_countdown();
    set_process_routine(&ug_pan::process_static);
  }
  // Both outputs stream as long as one of the three inputs does; this relies on ST_RUN ranking
  // above the idle states.
  const int32_t s = std::max({input, pan, volume});
  set_output_state(time, get_plug(PN_LEFT_OUT), s);
  set_output_state(time, get_plug(PN_RIGHT_OUT), s);
}

// Render.
void ug_pan::process_fixed_gains(int32_t offset, int32_t count) {
  const float* const in = input_;
  float* const left = left_out_;
  float* const right = right_out_;
  const float g1 = gain1;
  const float g2 = gain2;
  for (int32_t i = offset; i < offset + count; ++i) {
    left[i] = g1 * in[i];
    right[i] = g2 * in[i];
  }
}

// Render.
void ug_pan::process_static(int32_t offset, int32_t count) {
  process_fixed_gains(offset, count);
  samples_before_sleep -= count;
  // The block is written first, so the outputs already hold the settled values when the routine
  // changes.
  if (samples_before_sleep <= 0) set_process_routine(&ug_pan::process_sleep);
}

// Render: the gains of each sample's position and volume, read from the law table or linear.
template <bool Table>
void ug_pan::run_modulated(int32_t offset, int32_t count) {
  const float* const in = input_;
  const float* const pan = pan_;
  const float* const vol = volume_;
  float* const left = left_out_;
  float* const right = right_out_;
  for (int32_t i = offset; i < offset + count; ++i) {
    // Volume and input are common to both sides, so the volume curve is read once per sample.
    const float g = volume_gain(vol[i]) * in[i];
    const float a = position_weight(pan[i]);
    left[i] = (Table ? law(a) : a) * g;
    right[i] = (Table ? law(1.0f - a) : 1.0f - a) * g;
  }
}

void ug_pan::process_modulated_table(int32_t offset, int32_t count) { run_modulated<true>(offset, count); }
void ug_pan::process_modulated_linear(int32_t offset, int32_t count) { run_modulated<false>(offset, count); }
