#include "controls/peak_meter.h"

RV_IMPLEMENT_SERIAL(Ctl_PeakMeter, 1)

Ctl_PeakMeter::Ctl_PeakMeter(const Module_Info* type) : CControl(type) {
  SetSlotCount(1);
  SetDatatype(kDatatypeDouble);
}

std::unique_ptr<CDocOb> Ctl_PeakMeter::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_PeakMeter>(type);
}
