// The document side of "Patch Select": its presence turns on the programs of its container. It
// keeps the container's current program and its DSP twin in step: a program chosen on the panel
// or by the host goes to the twin, and a program the twin received by MIDI becomes the
// container's. Its container owns it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/cug.h"

class CControl;
class ug_patch_sel;

class Ctl_PatchSel : public CUG {
  RV_DECLARE_SERIAL(Ctl_PatchSel)

 public:
  Ctl_PatchSel() : Ctl_PatchSel(nullptr) {}
  explicit Ctl_PatchSel(const Module_Info* type);
  ~Ctl_PatchSel() override;

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // Files before version 50 stored the module as a control whose one value was the program.
  void Serialize(CArchive& ar) override;
  // Brings such a module up to date: the container's program from the stored value, the type's
  // plugs taking over the old plugs' values and wires.
  void UpgradeFromVersion(int32_t file_version) override;
  // The twin starts at the container's current program.
  ug_base* CreateDspUnit() override;
  // GUI: hands a new program to the twin, which announces and delivers it.
  void OnProgramChange(int program) override;
  // GUI, after the twin received a program change by MIDI.
  void Refresh() override;

 private:
  ug_patch_sel* Twin() const;

  // Only between reading a file older than version 50 and its upgrade.
  std::unique_ptr<CControl> legacy_control_;
};
