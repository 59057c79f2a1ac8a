// The document side of the obsolete "Button": read from older patches only, and replaced by an
// equivalent "Slider" when the patch is brought up to date. Its container owns it.
#pragma once

#include <memory>

#include "controls/control.h"

class Ctl_PushButton : public CControl {
  RV_DECLARE_SERIAL(Ctl_PushButton)

 public:
  static constexpr const char* kReplacementTypeName = "Slider";

  Ctl_PushButton() : Ctl_PushButton(nullptr) {}
  explicit Ctl_PushButton(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  void Serialize(CArchive& ar) override { CControl::Serialize(ar); }
  // A new slider takes over the plugs, wires and program values (as Lo or Hi) and a button
  // appearance; this module is deleted.
  void UpgradeFromVersion(int32_t file_version) override;
};
