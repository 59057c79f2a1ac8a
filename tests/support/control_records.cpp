/*
 * Fills a patch with one record for each listed kind of panel control, so that a test has their
 * data to work with. Most go through add_control, which creates the control by its type name and
 * checks its class; the self-drawing base is constructed directly and handed to the main
 * container.
 */
#include "tests/support/control_records.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "controls/combo.h"
#include "controls/freq_resp.h"
#include "controls/led.h"
#include "controls/peak_meter.h"
#include "controls/scope.h"
#include "controls/self_drawing.h"
#include "controls/text.h"
#include "controls/tty.h"
#include "controls/volt_meter.h"
#include "controls/wave_shape.h"
#include "controls/wave_shape2.h"
#include "core/module_database.h"

namespace fixture {

namespace {

// The cast gives null when the patch returns nothing or a control of another class, and the
// exception then names the type. An empty value leaves the control's own value untouched.
template <class T>
T* add_control(PatchWriter& patch, const std::string& type_name, const std::string& value) {
  auto* control = dynamic_cast<T*>(patch.add(type_name));
  if (!control) throw std::runtime_error(type_name + " does not make its panel control class");
  control->SetHint(type_name + " hint");
  if (!value.empty()) control->SetValueText(0, value);
  return control;
}

}  // namespace

void add_control_records(PatchWriter& patch) {
  add_control<Ctl_Combo>(patch, "List Entry", "2");
  add_control<Ctl_Text>(patch, "Text Entry", "take.wav");
  add_control<Ctl_LED>(patch, "LED Indicator", "");
  add_control<Ctl_PeakMeter>(patch, "Peak Meter", "");
  add_control<Ctl_VoltMeter>(patch, "Volt Meter", "");
  add_control<Ctl_WaveShape>(patch, "WaveShaper", "(-5.0,-5.0)(-4.0,-3.0)");
  add_control<Ctl_WaveShape2>(patch, "WaveShaper2", "x * 0.5");
  add_control<Ctl_Scope>(patch, "Scope", "");
  add_control<Ctl_tty>(patch, "Monitor", "");
  add_control<Ctl_tty>(patch, "MIDI Monitor", "");
  add_control<Ctl_FreqResp>(patch, "Freq Response Test", "");
  // No type makes the self-drawing base; old patches hold it under the type of its face.
  const Module_Info* scope = module_database::instance()->find_by_name("Scope");
  auto old = std::make_unique<Ctl_SelfDrawing>(scope);
  old->SetHint("self-drawing hint");
  // The patch takes ownership and old is null afterwards, so the hint has to be set before this.
  patch.main().AddChild(std::move(old));
}

}  // namespace fixture
