// The document side of "Peak Meter": a bar graph of the twin's peak level, held as the value of
// the one program (0 … 10). The value comes only from the twin; nothing is sent to it. Its
// container owns it.
#pragma once

#include <atomic>
#include <memory>

#include "controls/control.h"

class Ctl_PeakMeter : public CControl {
  RV_DECLARE_SERIAL(Ctl_PeakMeter)

 public:
  Ctl_PeakMeter() : Ctl_PeakMeter(nullptr) {}
  explicit Ctl_PeakMeter(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  void Serialize(CArchive& ar) override { CControl::Serialize(ar); }
  void PushValueToDsp() override {}
  // A read-only "bar_graph1" face on the control's parameter.
  void BuildVisuals(CVisualOb& frame) override;
  // The twin's reported level comes to this meter.
  ug_base* CreateDspUnit() override;
  // GUI: the twin reported a new level (0 … 100), kept as the value 0 … 10.
  void Refresh() override;

 private:
  std::shared_ptr<std::atomic<float>> from_twin_;
};
