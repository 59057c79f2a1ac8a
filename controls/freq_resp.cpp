#include "controls/freq_resp.h"

RV_IMPLEMENT_SERIAL(Ctl_FreqResp, 1)

Ctl_FreqResp::Ctl_FreqResp(const Module_Info* type) : Ctl_SelfDrawing(type) { SetDatatype(kDatatypeList); }

std::unique_ptr<CDocOb> Ctl_FreqResp::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_FreqResp>(type);
}
