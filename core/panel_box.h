// The titled box of documents before version 10: read only, and replaced by a "Panel Group"
// (CPanelBox2) when its container reads it. Whoever reads it owns it.
#pragma once

#include <string>

#include "core/graphic_object.h"

class CPanelBox : public CGraphicObject {
  RV_DECLARE_SERIAL(CPanelBox)

 public:
  // Reading only: the graphic-object record, then the title.
  void Serialize(CArchive& ar) override;

  const std::string& GetTitle() const { return title_; }

 private:
  std::string title_;
};
