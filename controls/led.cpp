/*
 * Shows the level the twin reports: CreateDspUnit takes a share of the twin's atomic, and Refresh
 * scales it into the brightness that get_normalized gives out.
 */
#include "controls/led.h"

#include "gui/bmp_ctrl.h"
#include "modules/control/ug_led.h"

RV_IMPLEMENT_SERIAL(Ctl_LED, 1)

Ctl_LED::Ctl_LED(const Module_Info* type) : CControl(type) {
  SetSlotCount(1);
  SetDatatype(kDatatypeDouble);
}

std::unique_ptr<CDocOb> Ctl_LED::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_LED>(type);
}

ug_base* Ctl_LED::CreateDspUnit() {
  ug_base* made = CUG::CreateDspUnit();
  auto* led = dynamic_cast<ug_led*>(made);
  // A twin of another type leaves this null, and Refresh then does nothing.
  from_twin_ = led ? led->shown_level() : nullptr;
  return made;
}

void Ctl_LED::Refresh() {
  if (!from_twin_) return;
  // The reported 100 becomes 1, and 0 stays 0.
  brightness_ = from_twin_->load(std::memory_order_relaxed) * 0.01f;
  OnValueChanged(true);
}

float Ctl_LED::get_normalized() const {
  return get_datatype() == kDatatypeDouble ? brightness_ : CControl::get_normalized();
}

void Ctl_LED::BuildVisuals(CVisualOb& frame) {
  CUG::BuildVisuals(frame);
  add_display_face(frame, this, "led");
}
