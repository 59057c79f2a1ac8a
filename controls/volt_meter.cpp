/*
 * Shows the voltage its twin measures: CreateDspUnit picks up the twin's report slot, and each
 * Refresh turns the latest report into the reading.
 */
#include "controls/volt_meter.h"

#include <algorithm>
#include <cmath>

#include "gui/my_text_label.h"
#include "modules/control/ug_volt_meter.h"

RV_IMPLEMENT_SERIAL(Ctl_VoltMeter, 1)

Ctl_VoltMeter::Ctl_VoltMeter(const Module_Info* type) : CControl(type) {
  SetSlotCount(1);
  SetDatatype(kDatatypeDouble);
}

std::unique_ptr<CDocOb> Ctl_VoltMeter::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_VoltMeter>(type);
}

ug_base* Ctl_VoltMeter::CreateDspUnit() {
  ug_base* made = CUG::CreateDspUnit();
  auto* meter = dynamic_cast<ug_volt_meter*>(made);
  // Null when the twin is no volt meter; Refresh then leaves the reading alone.
  from_twin_ = meter ? meter->shown_report() : nullptr;
  return made;
}

void Ctl_VoltMeter::Refresh() {
  if (!from_twin_) return;
  // One load brings mode and average together, so they belong to the same report.
  const volt_report report = from_twin_->load(std::memory_order_relaxed);
  float average = report.average;
  // Negative only through rounding of the sum.
  if (report.mode == 1) average = std::sqrt(std::max(average, 0.0f));
  // Scales to volts: an RMS report of 0.25 has the root 0.5 and reads 5.
  reading_ = average * 10.0f;
  OnValueChanged(true);
}

void Ctl_VoltMeter::BuildVisuals(CVisualOb& frame) {
  CUG::BuildVisuals(frame);
  auto* label = new CMyTextLabel;
  label->SetBackColour(0x000000);
  label->SetParameter(this);
  frame.AddOwnedChild(label, false);
}
