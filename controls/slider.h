// The document side of "Slider": a control of volts between its "Lo Value" and "Hi Value" plugs,
// shown as a slider, a knob or a button; the button appearances only ever give Lo or Hi. Its
// container owns it.
#pragma once

#include <memory>

#include "controls/control.h"

class Ctl_Slider : public CControl {
  RV_DECLARE_SERIAL(Ctl_Slider)

 public:
  Ctl_Slider() : Ctl_Slider(nullptr) {}
  explicit Ctl_Slider(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  void Serialize(CArchive& ar) override { CControl::Serialize(ar); }
  void UpgradeFromVersion(int32_t file_version) override;
  // The widget of the appearance, then the read-out unless "Show Readout" is off.
  void BuildVisuals(CVisualOb& frame) override;
  void OnPlugValueChanged(CPlug2* plug) override;
  // Button appearances snap the stored value to the nearer of Lo and Hi (half-way gives Hi).
  double GetValueDouble(int program) override;
  // Lo to Hi (either way round) within the base's range; the base's range while an end is missing.
  std::pair<double, double> GetValueRange() const override;
  // "Lo Value" := r4, "Hi Value" := r3.
  void SetRangeFromPlug(const std::array<double, 4>& range) override;

  bool is_option() const override { return true; }
  float get_normalized() const override;
  void set_normalized(float normalized) override;
  std::string get_display_text_of(float normalized) const override;

  // The value of "Appearance" as an integer; 0 when the plug is missing.
  int GetAppearance() const;
  static bool IsButtonAppearance(int appearance);
  // Every program's value: the plugs that say how a value plays are read once, not per program.
  void HandValuesToTwin() override;

 private:
  // How a stored value plays: a button plays the nearer of Lo and Hi, a slider the value.
  struct played_form {
    bool button = false;
    double lo = 0, hi = 0;
    double operator()(double v) const;
  };
  played_form PlayedForm() const;
  // The value set_normalized stores: Lo to Hi.
  double ValueOfNormalized(float normalized) const;
  double AsPlayed(double v) const { return handing_ ? (*handing_)(v) : PlayedForm()(v); }

  // Set while HandValuesToTwin runs.
  const played_form* handing_ = nullptr;
};
