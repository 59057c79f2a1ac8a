// The document of "KeyBoard" in older patches: read from them only, and replaced by a new
// "KeyBoard" module (Ctl_Keyboard2) that takes over its plugs and wires when the patch is
// brought up to date. Its container owns it.
#pragma once

#include <memory>

#include "controls/self_drawing.h"

class Ctl_Keyboard : public Ctl_SelfDrawing {
  RV_DECLARE_SERIAL(Ctl_Keyboard)

 public:
  static constexpr const char* kReplacementTypeName = "KeyBoard";

  Ctl_Keyboard() : Ctl_Keyboard(nullptr) {}
  explicit Ctl_Keyboard(const Module_Info* type) : Ctl_SelfDrawing(type) { SetDatatype(kDatatypeList); }

  void UpgradeFromVersion(int32_t file_version) override;
};
