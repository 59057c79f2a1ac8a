/*
 * Keeps a plug-in module's document usable when its library is missing or lists fewer pins than
 * the patch stored. Reading hands the stored id text to ResolveType, which picks the type;
 * OnLoaded then compares that type's plug count with the stored plugs and fills stored_rows_ for
 * the surplus. GetPlugRow looks in that map before the base class, so surplus plugs have their
 * rows only once OnLoaded has run.
 */
#include "hosting/plugin_doc.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "core/container.h"
#include "core/plug.h"
#include "core/wire.h"
#include "platform/classlib/archive.h"
#include "platform/os/message_service.h"

RV_IMPLEMENT_SERIAL(CPlugin, 1)

CPlugin::CPlugin(const Module_Info* type) : CUG(type) {
  if (type) unique_id_ = type->GetUniqueId();
}

std::unique_ptr<CDocOb> CPlugin::CreateInstance(const Module_Info* type) {
  return std::make_unique<CPlugin>(type);
}

void CPlugin::Serialize(CArchive& ar) {
  // The base part comes first in both directions; the id text must be read at the place it was
  // written.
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
  KeepStoredPlugs(rows);
  // With no rows at all every stored plug is kept, but no pin message follows.
  if (rows == 0) return;
  std::string pins;
  int32_t last = -1;
  for (const auto& plug : GetPlugs())
    if (plug->GetIndex() >= rows && plug->GetIndex() != last) {
      // Several plugs in a row may share an index, and each index is named once, counted from 1:
      // with 2 rows and plug indices 0, 1, 2, 2, 3 the text is "3, 4".
      last = plug->GetIndex();
      pins += (pins.empty() ? "" : ", ") + std::to_string(last + 1);
    }
  if (!pins.empty())
    os::show_message("The RV Plugin " + type->GetName() + " has " + std::to_string(rows) +
                     " pins, fewer than the patch stored: pins " + pins + " kept, silent.");
}

void CPlugin::KeepStoredPlugs(int32_t first_index) {
  stored_rows_.clear();
  for (const auto& plug : GetPlugs()) {
    const CPlug2::WireList& wires = plug->GetLines();
    // The first wired plug of an index decides its row; unwired ones wait for the second pass,
    // whose try_emplace leaves rows made here alone.
    if (plug->GetIndex() < first_index || wires.empty() || stored_rows_.count(plug->GetIndex())) continue;
    CLine2* wire = wires.front();
    const bool output = wire->GetFromPlug() == plug.get();
    // The far end's own kind where it has one; else audio, as the plugs a module without its
    // library brings are taken to be.
    const InterfaceObject* far = FarRow(plug.get(), wire);
    const int32_t datatype = far ? far->GetDatatype() : DT_FSAMPLE;
    stored_rows_.emplace(plug->GetIndex(), plug_row("").kind(output ? DR_OUT : DR_IN, datatype).value("0"));
  }
  // An unwired one keeps its value as an audio input, which no wire contradicts.
  for (const auto& plug : GetPlugs())
    if (plug->GetIndex() >= first_index)
      stored_rows_.try_emplace(plug->GetIndex(), plug_row("").kind(DR_IN, DT_FSAMPLE).value("0"));
}

const InterfaceObject* CPlugin::FarRow(const CPlug2* plug, const CLine2* wire) const {
  std::unordered_set<const CPlug2*> seen{plug};
  const CPlug2* far = wire->GetOtherPlug(plug);
  // Each plug passed goes into the set, so wiring that loops through container edges ends in null
  // instead of running forever.
  while (far && seen.insert(far).second) {
    const auto* edge = dynamic_cast<const CPlugIO2*>(far);
    if (!edge) return far->GetOwner() == this ? nullptr : far->GetInterfaceObject();
    // A boundary plug's kind is that of what it leads to, on its partner's side.
    const CPlug2* beyond = edge->GetPartnerPlug();
    if (!beyond || beyond->GetLines().empty() || !seen.insert(beyond).second) return nullptr;
    far = beyond->GetLines().front()->GetOtherPlug(beyond);
  }
  return nullptr;
}

const InterfaceObject* CPlugin::GetPlugRow(int32_t index) const {
  const auto row = stored_rows_.find(index);
  // The pointer leads into the map and holds until KeepStoredPlugs next clears it.
  return row == stored_rows_.end() ? CUG::GetPlugRow(index) : &row->second;
}

void CPlugin::ResolveType(const std::string& unique_id) {
  // Set before any lookup, so the id survives a failed one and is stored again as read.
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
