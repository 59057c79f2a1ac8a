#include "controls/sample_play2.h"

#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(Ctl_SamplePlay2, 1)

Ctl_SamplePlay2::Ctl_SamplePlay2(const Module_Info* type) : Ctl_SelfDrawing(type) {
  SetSlotCount(1);
  SetDatatype(kDatatypeText);
}

std::unique_ptr<CDocOb> Ctl_SamplePlay2::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_SamplePlay2>(type);
}

void Ctl_SamplePlay2::Serialize(CArchive& ar) {
  if (ar.IsStoring() || GetFileVersion() >= 76) {
    Ctl_SelfDrawing::Serialize(ar);
    return;
  }
  SetDatatype(kDatatypeList);
  Ctl_SelfDrawing::Serialize(ar);
  SetDatatype(kDatatypeText);
  ParseValueText(0, ar.ReadString());
}

std::string Ctl_SamplePlay2::GetFileName() {
  const std::string value = GetValueText(0);
  return value.substr(0, value.find(','));
}

std::string Ctl_SamplePlay2::GetSettingsPart() {
  const std::string value = GetValueText(0);
  const size_t comma = value.find(',');
  return comma == std::string::npos ? std::string() : value.substr(comma);
}
