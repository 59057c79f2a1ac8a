// The document of a module plug-in type and of "Plugin", the type that stands in for a module whose
// plug-in library is missing. It stores which plug-in type the module is by the plug-in's unique
// id text, so that a module whose plug-in is missing is written back unchanged. Its container owns
// it. GUI.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/cug.h"
#include "engine/interface_object.h"

class CPlugin : public CUG {
  RV_DECLARE_SERIAL(CPlugin)

 public:
  static constexpr const char* kStandInTypeName = "Plugin";

  CPlugin() : CPlugin(nullptr) {}
  explicit CPlugin(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  void Serialize(CArchive& ar) override;
  // The stored plugs that the library does not list (all of them without a pin list: a missing
  // or refused library) stay as read, silent, each with a row of its own that keeps its side and
  // kind for the wires and the host, whose channels are the patch's whatever the library says;
  // a library that lists fewer pins than the patch stored says so in a message.
  void OnLoaded() override;
  const InterfaceObject* GetPlugRow(int32_t index) const override;
  // Shows the type's description.
  void ShowHelp() override;

  // Stores the id and makes the module's type the one with that id text; "Plugin", with a
  // message, when no type has it.
  void ResolveType(const std::string& unique_id);
  const std::string& GetPluginId() const { return unique_id_; }

 private:
  // The rows of the stored plugs from first_index on, which the type has no rows for, by plug
  // index.
  void KeepStoredPlugs(int32_t first_index);
  // The row that decides the kind at the far end of the plug's wire, past container edges; null
  // where the way ends at an edge with nothing beyond (the host's), or comes back.
  const InterfaceObject* FarRow(const CPlug2* plug, const CLine2* wire) const;

  std::string unique_id_;
  std::map<int32_t, InterfaceObject> stored_rows_;
};
