// The document side of the two signal switches: their list of choices is the names of their
// connected routed plugs, and the list control feeding "Choice" is told whenever those change.
// Its container owns it.
#pragma once

#include <memory>
#include <string>

#include "core/cug.h"

class CSwitch : public CUG {
  RV_DECLARE_SERIAL(CSwitch)

 public:
  CSwitch() = default;
  explicit CSwitch(const Module_Info* type) : CUG(type) {}

  // The document-side creator of "Switch (1->Many)" and "Switch (Many->1)".
  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // The same list for every plug that asks: the wired nameable plugs' names, "<none>" without.
  std::string GetPlugListSpec(CPlug2* plug, const std::string& list_text) override;
  void OnPlugsChanged(CPlug2* plug) override;
  void RemovePlug(CPlug2* plug) override;

 private:
  // The control feeding "Choice" asks for the list again.
  void AnnounceChoices();
};
