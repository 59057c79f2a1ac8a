// The document side of "List Entry": a control whose value, one per program, is an index into
// the list of choices of the plug its "Choice" output feeds. Its container owns it.
#pragma once

#include <memory>
#include <string>

#include "controls/control.h"

// Where a rotary switch puts its items: in one column right of the knob, or in two (right, top
// to bottom, then left, bottom to top) when one would be too tall; radius of the label circle and
// row spacing in pixels, start angle and step in radians (0 pointing right, positive downwards).
struct rotary_geometry {
  int32_t count = 1;  // values in the list
  bool two_columns = false;
  int32_t per_column = 1;
  double half_height = 0.0;
  double radius = 35.0;
  double row_spacing = 0.0;
  double start = 0.0;
  double step = 0.0;
};
rotary_geometry rotary_geometry_of(int32_t count, double font_size);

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

 private:
  // A rotary knob over the list's range, with each item's label and leader around it or alone.
  void BuildRotary(CVisualOb& frame, bool labelled);
};
