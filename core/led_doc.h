// The obsolete LED module that old documents hold: read, kept until the document is brought up to
// date, then replaced by the panel-control LED. Its container owns it.
#pragma once

#include <memory>

#include "core/cug.h"

class CLED : public CUG {
  RV_DECLARE_SERIAL(CLED)

 public:
  static constexpr const char* kReplacementTypeName = "LED Indicator";

  CLED() = default;
  explicit CLED(const Module_Info* type) : CUG(type) {}

  // The document-side creator of the hidden "LED Indicator" of the group "Debug".
  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // The module record, then the old record's rectangle.
  void Serialize(CArchive& ar) override;
  // Whatever the file version: a new LED takes over this module's wires, values, places, title
  // and mute flag, and this module is deleted.
  void UpgradeFromVersion(int32_t file_version) override;

  const doc_rect& GetOldRect() const { return old_rect_; }

 private:
  doc_rect old_rect_;  // kept for the record only
};
