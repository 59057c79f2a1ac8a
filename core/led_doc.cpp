#include "core/led_doc.h"

#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(CLED, 1)

std::unique_ptr<CDocOb> CLED::CreateInstance(const Module_Info* type) { return std::make_unique<CLED>(type); }

void CLED::Serialize(CArchive& ar) {
  CUG::Serialize(ar);
  if (ar.IsStoring()) write_doc_rect(ar, old_rect_);
  else old_rect_ = read_doc_rect(ar);
}

void CLED::UpgradeFromVersion(int32_t) {
  // The name search runs from the registry's last type down, so it finds the panel control.
  // Nothing may follow the deletion: this module is gone.
  if (ReplaceBy(kReplacementTypeName)) Delete();
}
