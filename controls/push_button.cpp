/*
 * Turns an old button into a slider: UpgradeFromVersion has the slider take its place, rewrites
 * the program values, picks the appearance and deletes this module.
 */
#include "controls/push_button.h"

#include "controls/slider.h"
#include "core/plug.h"

RV_IMPLEMENT_SERIAL(Ctl_PushButton, 1)

Ctl_PushButton::Ctl_PushButton(const Module_Info* type) : CControl(type) { SetDatatype(kDatatypeDouble); }

std::unique_ptr<CDocOb> Ctl_PushButton::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_PushButton>(type);
}

void Ctl_PushButton::UpgradeFromVersion(int32_t) {
  auto* slider = dynamic_cast<CControl*>(ReplaceBy(kReplacementTypeName));
  // Leaves before Delete, so without a slider this module is not deleted.
  if (!slider) return;
  // With Lo 0 and Hi 10, a button value of 3 becomes 10, and 0 becomes 0.
  const double lo = slider->PlugDouble("Lo Value");
  const double hi = slider->PlugDouble("Hi Value");
  // Program 127 keeps the slider's first value.
  for (int program = 0; program < kDefaultSlotCount - 1; ++program)
    slider->SetValueDouble(program, GetValueDouble(program) > 0.0 ? hi : lo);
  // A missing "Toggle" counts as off.
  const CPlug2* toggle = FindPlug("Toggle");
  if (CPlug2* appearance = slider->FindPlug("Appearance"))
    appearance->SetValueText(toggle && toggle->GetValueText() == "1" ? "5" : "4");
  // Nothing may follow: this module is gone.
  Delete();
}
