// The document side of "Volt Meter": the twin's DC average or AC RMS voltage shown as digits.
// The reading comes only from the twin; nothing is sent to it. Its container owns it.
#pragma once

#include <memory>
#include <string>

#include "controls/control.h"

class Ctl_VoltMeter : public CControl {
  RV_DECLARE_SERIAL(Ctl_VoltMeter)

 public:
  Ctl_VoltMeter() : Ctl_VoltMeter(nullptr) {}
  explicit Ctl_VoltMeter(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  void Serialize(CArchive& ar) override { CControl::Serialize(ar); }
  void PushValueToDsp() override {}
  // The reading, whatever the program, formatted as the control formats numbers.
  std::string GetValueText(int program) override { return FormatValue(reading_); }

  float GetReading() const { return reading_; }

 private:
  float reading_ = 0.0f;  // volts
};
