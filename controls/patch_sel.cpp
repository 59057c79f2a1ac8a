/*
 * Programs travel both ways between the container and the DSP twin: CreateDspUnit and
 * OnProgramChange carry the container's program to the twin, and Refresh carries the twin's back.
 * A file older than version 50 takes two steps: Serialize parks the old record in legacy_control_,
 * and UpgradeFromVersion later turns it into a program and plugs and drops it. Without that parked
 * record the upgrade does nothing.
 */
#include "controls/patch_sel.h"

#include "controls/control.h"
#include "core/container.h"
#include "core/plug.h"
#include "modules/control/ug_patch_sel.h"
#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(Ctl_PatchSel, 1)

namespace {

constexpr int32_t kFirstCurrentVersion = 50;

// The record of an old patch select: a control with one value, the program.
class legacy_patch_control : public CControl {
 public:
  legacy_patch_control() {
    SetSlotCount(1);
    SetDatatype(kDatatypeList);
  }
};

}  // namespace

Ctl_PatchSel::Ctl_PatchSel(const Module_Info* type) : CUG(type) {}

Ctl_PatchSel::~Ctl_PatchSel() = default;

std::unique_ptr<CDocOb> Ctl_PatchSel::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_PatchSel>(type);
}

void Ctl_PatchSel::Serialize(CArchive& ar) {
  const int32_t v = GetFileVersion();
  if (ar.IsStoring() || v >= kFirstCurrentVersion) {
    CUG::Serialize(ar);
    return;
  }
  // UpgradeFromVersion takes its list of plugs from this type, so it is set while reading. If the
  // name is not found, the type stays as it was.
  if (const module_type_lookup* lookup = get_module_type_lookup())
    if (const Module_Info* type = lookup->find_by_name("Patch Select")) SetModuleType(type);
  auto legacy = std::make_unique<legacy_patch_control>();
  legacy->Serialize(ar);
  // Version 18 stored the program one lower than the versions around it.
  if (v == 18) legacy->ParseValueText(0, std::to_string(legacy->GetValueInt(0) + 1));
  legacy_control_ = std::move(legacy);
}

void Ctl_PatchSel::UpgradeFromVersion(int32_t v) {
  if (v >= kFirstCurrentVersion || !legacy_control_) return;
  // Older files counted programs from 1.
  const int32_t stored = legacy_control_->GetValueInt(0);
  // A stored 5 becomes program 4, and 0 or less becomes program 0. A version 18 file that stored 4
  // was raised to 5 on reading, so it gives 4 too.
  if (CContainer* container = GetContainer()) container->SetCurrentProgram(stored >= 1 ? stored - 1 : 0);
  // The new plugs must exist before TakeOverPlugs can hand them the old values and wires.
  if (const Module_Info* type = GetModuleType())
    for (int32_t i = 0; i < type->GetPlugCount(); ++i) AddPlug(i, type->GetPlug(i));
  TakeOverPlugs(legacy_control_.get());
  legacy_control_.reset();
}

ug_base* Ctl_PatchSel::CreateDspUnit() {
  ug_base* made = CUG::CreateDspUnit();
  if (auto* twin = dynamic_cast<ug_patch_sel*>(made)) {
    CContainer* container = GetContainer();
    twin->set_program(static_cast<uint16_t>(container ? container->GetCurrentProgram() : 0));
  }
  return made;
}

ug_patch_sel* Ctl_PatchSel::Twin() const { return dynamic_cast<ug_patch_sel*>(GetDspUnit()); }

void Ctl_PatchSel::OnProgramChange(int program) {
  ug_patch_sel* twin = Twin();
  const auto p = static_cast<uint16_t>(program);
  // The comparison uses the 16-bit number the twin holds. A program it already has is not
  // announced again.
  if (!twin || p == twin->get_program()) return;
  twin->set_program(p);
  twin->post_ui_notify(ug_patch_sel::kCodeProgramChanged, 0);
}

void Ctl_PatchSel::Refresh() {
  ug_patch_sel* twin = Twin();
  if (!twin) return;
  const uint16_t p = twin->get_program();
  // A number outside the container's programs is dropped, and the container keeps its current one.
  if (p >= CContainer::kProgramCount) return;
  if (CContainer* container = GetContainer()) container->SetCurrentProgram(p);
}
