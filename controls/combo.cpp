#include "controls/combo.h"

#include <limits>

#include "core/plug.h"
#include "engine/utilities.h"
#include "gui/my_combobox.h"
#include "modules/control/ug_combobox.h"

RV_IMPLEMENT_SERIAL(Ctl_Combo, 1)

Ctl_Combo::Ctl_Combo(const Module_Info* type) : CControl(type) { SetDatatype(kDatatypeList); }

std::unique_ptr<CDocOb> Ctl_Combo::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_Combo>(type);
}

std::string Ctl_Combo::get_list_spec() const {
  const CPlug2* choice = FindPlug("Choice");
  const CPlug2* fed = choice ? choice->GetConnectedPlug() : nullptr;
  std::string list = fed ? fed->get_list_spec() : std::string();
  return list.empty() ? "<none>" : list;
}

std::pair<double, double> Ctl_Combo::GetValueRange() const {
  if (IsReading()) return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  return CControl::GetValueRange();
}

ug_base* Ctl_Combo::CreateDspUnit() {
  ug_base* made = CControl::CreateDspUnit();
  if (auto* twin = dynamic_cast<ug_combobox*>(made)) {
    int32_t lowest = 0;
    int32_t highest = 0;
    get_enum_range(get_list_spec(), lowest, highest);
    twin->set_list_range(static_cast<int16_t>(lowest), static_cast<int16_t>(highest));
  }
  return made;
}

void Ctl_Combo::OnPlugMessage(CPlug2* output, CPlug2* origin, int code) {
  if (code == kUpstreamListRequest) {
    // Every appearance but the drop-down list builds one widget per item.
    const CPlug2* appearance = FindPlug("Appearance");
    if (appearance && appearance->GetValueText() != "0")
      NotifyContainer(kNotifyChildChanged, reinterpret_cast<intptr_t>(static_cast<CDocOb*>(this)));
    else notify_list_changed();
  } else if (code == kUpstreamValueChosen && origin) {
    set_text(origin->GetValueText());
  }
}

void Ctl_Combo::BuildVisuals(CVisualOb& frame) {
  CUG::BuildVisuals(frame);
  const CPlug2* appearance = FindPlug("Appearance");
  const int32_t chosen = appearance ? read_decimal(appearance->GetValueText()) : 0;
  frame.SetFlags(kVisualResizable, true);
  if (chosen == kAppearanceComboBox) {
    auto* list = new CMyCombobox;
    list->SetParameter(this);
    frame.AddOwnedChild(list, false);
  }
}
