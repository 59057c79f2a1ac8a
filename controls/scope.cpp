#include "controls/scope.h"

#include "core/plug.h"

RV_IMPLEMENT_SERIAL(Ctl_Scope, 1)

Ctl_Scope::Ctl_Scope(const Module_Info* type) : Ctl_SelfDrawing(type) {
  SetDatatype(kDatatypeList);
  SetRect(kViewPanel, {0, 0, 100, 100});
  SetRect(kViewStructure, {0, 0, 100, 120});
}

std::unique_ptr<CDocOb> Ctl_Scope::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_Scope>(type);
}

bool Ctl_Scope::HasActiveWire(const char* plug_name) const {
  const CPlug2* plug = FindPlug(plug_name);
  return plug && plug->CountActiveLines() > 0;
}

ug_base* Ctl_Scope::CreateDspUnit() {
  ug_base* made = CControl::CreateDspUnit();
  auto* scope = dynamic_cast<ug_scope*>(made);
  from_twin_ = scope ? scope->sweeps() : nullptr;
  a_connected_ = HasActiveWire("Signal A");
  b_connected_ = HasActiveWire("Signal B");
  return made;
}

void Ctl_Scope::Refresh() {
  if (from_twin_ && from_twin_->take(sweeps_.data(), sweeps_.data() + kSweepLength)) RequestRepaint();
}
