/*
 * Keeps one value in signal units, a tenth of the volts used by the programs and the limits, and
 * passes it to out_, which drives the output. Program loads and MIDI both store the value first;
 * once the module is open they also wake it, give out_ the new target and reinstall process,
 * because process replaces itself with process_sleep when the output has settled.
 */
#include "modules/control/ug_slider.h"

namespace {
// Entries count up from None at -1, which puts Button at 4 and Plain Button at 6. snaps depends on
// these positions, so an entry inserted before them would shift its range.
constexpr const char* kSliderAppearanceList =
    "None=-1,Plain Slider, Vert Slider, Horiz Slider, Knob, Button, Button (toggle),Plain Button, Small Knob, "
    "Small Button, Small Button (Toggle)";
// Button, Button (toggle) and Plain Button; the small buttons glide like a slider.
bool snaps(int16_t appearance) { return appearance >= 4 && appearance <= 6; }
}  // namespace

void ug_slider::list_interface(std::vector<InterfaceObject>& rows) {
  ug_control::list_interface(rows);
  rows.push_back(plug_row(PN_SIGNAL_OUT, "Signal Out").out().audio());
  rows.push_back(
      plug_row(PN_LO_VALUE, "Lo Value").parameter().number(&lo_value_).value("0").help("Minimum output value"));
  rows.push_back(
      plug_row(PN_HI_VALUE, "Hi Value").parameter().number(&hi_value_).value("10").help("Maximum output value"));
  rows.push_back(plug_row(PN_APPEARANCE, "Appearance")
                     .parameter()
                     .choice(&appearance_)
                     .value("1")
                     .list(kSliderAppearanceList)
                     .help("Sets the appearance of the control"));
  rows.push_back(plug_row(PN_SHOW_READOUT, "Show Readout")
                     .parameter()
                     .boolean()
                     .value("1")
                     .help("Adds text readout of value"));
  rows.push_back(plug_row(PN_SHOW_TITLE, "Show Title On Panel")
                     .parameter()
                     .boolean()
                     .value("1")
                     .help("Leaves control's title blank on Control Panel"));
}

int32_t ug_slider::glide_length() const {
  // At 44100 Hz a slider glides over 1378 samples, about 31 ms.
  return snaps(appearance_) ? 4 : static_cast<int32_t>(get_sample_rate()) / 32;
}

void ug_slider::open() {
  ug_control::open();
  out_.attach(get_plug(PN_SIGNAL_OUT));
  // A length of 0 sets the starting value without a glide, including one that a program load
  // stored before opening.
  out_.set_value_over(clock_, value(), 0);
  set_process_routine(&ug_slider::process);
}

// Render.
void ug_slider::resume() {
  ug_control::resume();
  out_.rearm();
}

// Render.
void ug_slider::load_from_program(int32_t program, bool glide) {
  if (!program_values().held()) return;
  current_value_.store(static_cast<float>(program_values().get(program) * 0.1), std::memory_order_relaxed);
  // Before opening only the value is kept: opening writes it.
  if (!is_open()) return;
  wake();
  out_.set_value_over(clock_, value(), glide ? glide_length() : 0);
  set_process_routine(&ug_slider::process);
}

// Render.
bool ug_slider::set_from_midi_value(float normalised) {
  // With limits 0 and 10, position 0.5 gives 5 V, stored as 0.5. A low limit above the high one
  // simply reverses the direction.
  const float v = (lo_value_ + (hi_value_ - lo_value_) * normalised) * 0.1f;
  // A repeated position computes the same float, so it starts no new glide and the caller gets
  // false.
  if (v == value()) return false;
  current_value_.store(v, std::memory_order_relaxed);
  if (!is_open()) return true;
  wake();
  out_.set_value_over(clock_, v, glide_length());
  set_process_routine(&ug_slider::process);
  return true;
}

double ug_slider::value_as_number() { return static_cast<double>(value()) * 10.0; }

// Render.
float ug_slider::get_normalised_value() {
  if (hi_value_ == lo_value_) return 0.0f;
  // The inverse of set_from_midi_value: a stored 0.5 is position 0.5 with limits 0 and 10, but
  // 1.25 with limits 0 and 4.
  return (value() * 10.0f - lo_value_) / (hi_value_ - lo_value_);
}

// Render: writes only while a glide or the settling block after it runs.
void ug_slider::process(int32_t offset, int32_t count) {
  bool can_sleep = true;
  out_.process(offset, count, can_sleep);
  if (can_sleep) set_process_routine(&ug_slider::process_sleep);
}
