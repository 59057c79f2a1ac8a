#include "controls/freq_an.h"

#include "core/plug.h"
#include "modules/sound/freq_anal.h"
#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(Ctl_FreqAn, 1)

Ctl_FreqAn::Ctl_FreqAn(const Module_Info* type) : Ctl_SelfDrawing(type) {
  SetDatatype(kDatatypeList);
  linear_.fill(kSilence);
  log_.fill(kSilence);
}

std::unique_ptr<CDocOb> Ctl_FreqAn::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_FreqAn>(type);
}

bool Ctl_FreqAn::IsLinearScale() const {
  const CPlug2* scale = FindPlug("Frequency Scale");
  return scale && scale->GetValueText() == "0";
}

void Ctl_FreqAn::Refresh() {
  if (auto* twin = dynamic_cast<ug_freq_anal*>(GetDspUnit())) twin->display().take(linear_.data(), log_.data());
  Ctl_SelfDrawing::Refresh();
}
