#include "controls/led.h"

RV_IMPLEMENT_SERIAL(Ctl_LED, 1)

Ctl_LED::Ctl_LED(const Module_Info* type) : CControl(type) {
  SetSlotCount(1);
  SetDatatype(kDatatypeDouble);
}

std::unique_ptr<CDocOb> Ctl_LED::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_LED>(type);
}

float Ctl_LED::get_normalized() const {
  return get_datatype() == kDatatypeDouble ? brightness_ : CControl::get_normalized();
}
