#include "hosting/plugin_doc.h"

#include <string>
#include <vector>

#include "core/container.h"
#include "core/plug.h"
#include "core/wire.h"
#include "platform/classlib/archive.h"
#include "platform/os/message_service.h"

RV_IMPLEMENT_SERIAL(CPlugin, 1)

void remove_plug_with_wires(CUG& module, CPlug2* plug) {
  if (CDocOb::IsReading()) {
    const CPlug2::WireList wires = plug->GetLines();
    for (CLine2* wire : wires) {
      if (wire->GetFromPlug() != plug && wire->GetToPlug() != plug) continue;
      ContainerServices* container = wire->GetContainerServices();
      CPlug2* other = wire->GetOtherPlug(plug);
      wire->ForgetPlug(plug);
      plug->DropForeignLines();
      if (other && other != plug) {
        wire->ForgetPlug(other);
        other->DropForeignLines();
      }
      if (container) container->RemoveChild(wire).reset();
    }
    plug->DetachLinks();
  }
  module.RemovePlug(plug);
}

CPlugin::CPlugin(const Module_Info* type) : CUG(type) {
  if (type) unique_id_ = type->GetUniqueId();
}

std::unique_ptr<CDocOb> CPlugin::CreateInstance(const Module_Info* type) {
  return std::make_unique<CPlugin>(type);
}

void CPlugin::Serialize(CArchive& ar) {
  CUG::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteString(unique_id_);
    return;
  }
  ResolveType(ar.ReadString());
}

void CPlugin::OnLoaded() {
  CUG::OnLoaded();
  const Module_Info* type = GetModuleType();
  const int32_t rows = type ? type->GetPlugCount() : 0;
  if (rows == 0) {
    KeepStoredPlugs();
    return;
  }
  std::vector<CPlug2*> surplus;
  for (const auto& plug : GetPlugs())
    if (plug->GetIndex() >= rows) surplus.push_back(plug.get());
  if (surplus.empty()) return;
  std::string pins;
  for (CPlug2* plug : surplus) {
    pins += (pins.empty() ? "" : ", ") + std::to_string(plug->GetIndex() + 1);
    remove_plug_with_wires(*this, plug);
  }
  os::show_message("The RV Plugin " + type->GetName() + " has " + std::to_string(rows) +
                   " pins, fewer than the patch stored: pins " + pins + " removed with their wires.");
}

void CPlugin::KeepStoredPlugs() {
  stored_rows_.clear();
  for (const auto& plug : GetPlugs()) {
    const CPlug2::WireList& wires = plug->GetLines();
    if (wires.empty() || stored_rows_.count(plug->GetIndex())) continue;
    CLine2* wire = wires.front();
    const bool output = wire->GetFromPlug() == plug.get();
    // The far end's own kind where it has one; audio past a boundary, whose kind would be this
    // plug's, and as the plugs a module without its library brings are taken to be.
    int32_t datatype = DT_FSAMPLE;
    CPlug2* far = wire->GetOtherPlug(plug.get());
    if (far && !dynamic_cast<CPlugIO2*>(far) && far->GetOwner() != this)
      if (const InterfaceObject* row = far->GetInterfaceObject()) datatype = row->GetDatatype();
    stored_rows_.emplace(plug->GetIndex(), plug_row("").kind(output ? DR_OUT : DR_IN, datatype).value("0"));
  }
}

const InterfaceObject* CPlugin::GetPlugRow(int32_t index) const {
  if (stored_rows_.empty()) return CUG::GetPlugRow(index);
  const auto row = stored_rows_.find(index);
  return row == stored_rows_.end() ? nullptr : &row->second;
}

void CPlugin::ResolveType(const std::string& unique_id) {
  unique_id_ = unique_id;
  const module_type_lookup* lookup = get_module_type_lookup();
  if (!lookup) return;
  if (const Module_Info* type = lookup->find_by_id_string(unique_id)) {
    SetModuleType(type);
    return;
  }
  if (const Module_Info* stand_in = lookup->find_by_name(kStandInTypeName)) SetModuleType(stand_in);
  os::show_message("Can't load RV Plugin. >" + unique_id);
}

void CPlugin::ShowHelp() {
  if (const Module_Info* type = GetModuleType()) os::show_message(type->GetHelp(), os::message_icon::information);
}
