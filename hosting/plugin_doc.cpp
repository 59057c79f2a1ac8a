#include "hosting/plugin_doc.h"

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
  CUG::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteString(unique_id_);
    return;
  }
  ResolveType(ar.ReadString());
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
