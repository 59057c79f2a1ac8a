/*
 * Builds the list of choices afresh from the plugs each time it is asked for, and on a plug change
 * sends a list request upstream from "Choice" so that the feeding control fetches it again.
 */
#include "core/switch_doc.h"

#include "core/plug.h"
#include "engine/interface_object.h"

RV_IMPLEMENT_SERIAL(CSwitch, 1)

std::unique_ptr<CDocOb> CSwitch::CreateInstance(const Module_Info* type) {
  return std::make_unique<CSwitch>(type);
}

std::string CSwitch::GetPlugListSpec(CPlug2*, const std::string&) {
  std::string choices;
  for (const auto& p : GetPlugs()) {
    const InterfaceObject* row = p->GetInterfaceObject();
    // With A and C wired and B not, the result is "A,C".
    if (!row || !(row->GetFlags() & kPlugNameable) || p->GetLines().empty()) continue;
    if (!choices.empty()) choices += ',';
    choices += p->get_name();
  }
  return choices.empty() ? "<none>" : choices;
}

void CSwitch::OnPlugsChanged(CPlug2* plug) {
  CUG::OnPlugsChanged(plug);
  AnnounceChoices();
}

void CSwitch::RemovePlug(CPlug2* plug) {
  // The base class handles the removal before the request goes out, so the list is rebuilt from
  // the plugs as they then stand.
  CUG::RemovePlug(plug);
  AnnounceChoices();
}

void CSwitch::AnnounceChoices() {
  // Wires read so far may dangle until the read completes, as the base's notifications know.
  if (IsReading()) return;
  if (CPlug2* choice = FindPlug("Choice")) choice->SendUpstream(choice, kUpstreamListRequest);
}
