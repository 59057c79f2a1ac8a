#include "controls/volt_meter.h"

RV_IMPLEMENT_SERIAL(Ctl_VoltMeter, 1)

Ctl_VoltMeter::Ctl_VoltMeter(const Module_Info* type) : CControl(type) {
  SetSlotCount(1);
  SetDatatype(kDatatypeDouble);
}

std::unique_ptr<CDocOb> Ctl_VoltMeter::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_VoltMeter>(type);
}
