// The document side of "List Entry": a control whose value, one per program, is an index into
// the list of choices of the plug its "Choice" output feeds. Its container owns it.
#pragma once

#include <memory>
#include <string>

#include "controls/control.h"

class Ctl_Combo : public CControl {
  RV_DECLARE_SERIAL(Ctl_Combo)

 public:
  // Values of "Appearance".
  enum Appearance : int32_t {
    kAppearanceComboBox = 0,
    kAppearanceLedStack,
    kAppearanceLabeledLedStack,
    kAppearanceSelector,
    kAppearanceButtonStack,
    kAppearanceRotarySwitch,
    kAppearanceRotaryNoText,
    kAppearanceUpDownSelect,
  };

  Ctl_Combo() : Ctl_Combo(nullptr) {}
  explicit Ctl_Combo(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  void Serialize(CArchive& ar) override { CControl::Serialize(ar); }
  // The widgets of the "Appearance", each bound to this control; the frame becomes resizable.
  void BuildVisuals(CVisualOb& frame) override;
  // The twin learns the list's smallest and largest values here, and only here.
  ug_base* CreateDspUnit() override;
  // From the fed plug: its list changed (the widgets follow), or its module chose a value.
  void OnPlugMessage(CPlug2* output, CPlug2* origin, int code) override;
  // While a patch is read the wire to the fed plug may not be there yet, so stored indexes are
  // kept as they stand.
  std::pair<double, double> GetValueRange() const override;

  bool is_option() const override { return true; }
  // The fed plug's list; "<none>" while "Choice" feeds nothing or a plug without a list.
  std::string get_list_spec() const override;
};
