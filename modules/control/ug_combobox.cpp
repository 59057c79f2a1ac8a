/*
 * Keeps one 16-bit list index and announces it on "Choice" as a one-off state change. A program
 * load and a MIDI value both store the index and then call send_choice, which does nothing until
 * the twin is open; the MIDI path alone drops an unchanged index. The stores and the read in
 * value() are relaxed atomics, as the index crosses threads, while the audio thread reads its own
 * variable plainly.
 */
#include "modules/control/ug_combobox.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {
constexpr const char* kComboAppearanceList =
    "Combo Box=0, LED Stack, Labeled LED Stack, Selector, Button Stack, Rotary Switch, Rotary (No Text), "
    "Up/Down Select";
}  // namespace

void ug_combobox::list_interface(std::vector<InterfaceObject>& rows) {
  ug_control::list_interface(rows);
  rows.push_back(plug_row(PN_CHOICE, "Choice")
                     .out()
                     .choice(&current_value_)
                     .help("Connect this to any input needing a list of values"));
  rows.push_back(plug_row(PN_APPEARANCE, "Appearance")
                     .parameter()
                     .choice()
                     .value("0")
                     .list(kComboAppearanceList)
                     .help("Sets the appearance of the control"));
  rows.push_back(plug_row(PN_SHOW_TITLE, "Show Title On Panel")
                     .parameter()
                     .boolean()
                     .value("1")
                     .help("Leaves control's title blank on Control Panel"));
}

int16_t ug_combobox::value() const {
  // atomic_ref needs a non-const object, hence the cast; nothing is written.
  return std::atomic_ref(const_cast<int16_t&>(current_value_)).load(std::memory_order_relaxed);
}

void ug_combobox::open() {
  ug_control::open();
  set_process_routine(&ug_combobox::process_sleep);
}

// Render: opening hands the index to the connected modules, so only an open twin sends.
void ug_combobox::send_choice() {
  if (HasFlag(UGF_OPEN)) set_output_state(clock_, get_plug(PN_CHOICE), ST_ONE_OFF);
}

// Render.
void ug_combobox::load_from_program(int32_t program, bool glide) {
  if (!program_values().held()) return;
  // Clamped before the cast, because converting a double outside the int16_t range is undefined.
  const double v = std::clamp(program_values().get(program), -32768.0, 32767.0);
  std::atomic_ref(current_value_).store(static_cast<int16_t>(v), std::memory_order_relaxed);
  send_choice();
}

// Render.
bool ug_combobox::set_from_midi_value(float normalised) {
  // Adding 0.5 before the floor rounds to the nearest index, for negative values too: with a range
  // of 0 to 7, an input of 0.5 gives floor(3.5 + 0.5) = 4.
  const auto v =
      static_cast<int16_t>(std::floor(static_cast<float>(list_max_ - list_min_) * normalised + list_min_ + 0.5f));
  if (v == current_value_) return false;
  std::atomic_ref(current_value_).store(v, std::memory_order_relaxed);
  if (HasFlag(UGF_OPEN)) wake();
  send_choice();
  return true;
}

std::string ug_combobox::value_as_text() { return std::to_string(value()); }

// Render.
float ug_combobox::get_normalised_value() {
  if (list_max_ == list_min_) return 0.0f;
  return static_cast<float>(current_value_ - list_min_) / static_cast<float>(list_max_ - list_min_);
}
