// The document side of "Volt Meter": the twin's DC average or AC RMS voltage shown as digits.
// The reading comes only from the twin; nothing is sent to it. Its container owns it.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "controls/control.h"
#include "modules/control/ug_volt_meter.h"

class Ctl_VoltMeter : public CControl {
  RV_DECLARE_SERIAL(Ctl_VoltMeter)

 public:
  Ctl_VoltMeter() : Ctl_VoltMeter(nullptr) {}
  explicit Ctl_VoltMeter(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  void Serialize(CArchive& ar) override { CControl::Serialize(ar); }
  void PushValueToDsp() override {}
  // A label on a black ground showing the reading.
  void BuildVisuals(CVisualOb& frame) override;
  // The twin's reported average comes to this read-out.
  ug_base* CreateDspUnit() override;
  // GUI: the twin reported a new average; one taken in AC RMS mode is an average of squares,
  // whatever the "Mode" plug says by now.
  void Refresh() override;
  // The reading, whatever the program, formatted as the control formats numbers.
  std::string GetValueText(int program) override { return FormatValue(reading_); }

 private:
  float reading_ = 0.0f;  // volts
  std::shared_ptr<volt_report_slot> from_twin_;
};
