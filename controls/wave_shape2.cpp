#include "controls/wave_shape2.h"

RV_IMPLEMENT_SERIAL(Ctl_WaveShape2, 1)

Ctl_WaveShape2::Ctl_WaveShape2(const Module_Info* type) : Ctl_WaveShape(type) {
  FillAllPrograms("");
  OnValueChanged(true);
}

std::unique_ptr<CDocOb> Ctl_WaveShape2::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_WaveShape2>(type);
}

void Ctl_WaveShape2::OnValueChanged(bool push) {
  if (GetValueText(-1).empty()) {
    SetValueText(-1, kDefaultFormula);
    return;
  }
  RequestRepaint();
  CControl::OnValueChanged(push);
}
