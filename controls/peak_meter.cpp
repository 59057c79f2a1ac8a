/*
 * Shows the twin's level through an atomic float shared with it: CreateDspUnit fetches the
 * pointer, and Refresh copies the level into slot 0.
 */
#include "controls/peak_meter.h"

#include "gui/bmp_ctrl.h"
#include "modules/control/ug_peak_meter.h"

RV_IMPLEMENT_SERIAL(Ctl_PeakMeter, 1)

Ctl_PeakMeter::Ctl_PeakMeter(const Module_Info* type) : CControl(type) {
  SetSlotCount(1);
  SetDatatype(kDatatypeDouble);
}

std::unique_ptr<CDocOb> Ctl_PeakMeter::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_PeakMeter>(type);
}

ug_base* Ctl_PeakMeter::CreateDspUnit() {
  ug_base* made = CUG::CreateDspUnit();
  auto* meter = dynamic_cast<ug_peak_meter*>(made);
  // Null for another kind of unit, and Refresh then leaves the value alone.
  from_twin_ = meter ? meter->shown_level() : nullptr;
  return made;
}

void Ctl_PeakMeter::Refresh() {
  // A level of 45 is shown as 4.5.
  if (from_twin_) SetValueDouble(0, from_twin_->load(std::memory_order_relaxed) * 0.1);
}

void Ctl_PeakMeter::BuildVisuals(CVisualOb& frame) {
  CUG::BuildVisuals(frame);
  add_display_face(frame, this, "bar_graph1");
}
