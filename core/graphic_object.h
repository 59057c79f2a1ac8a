// The window-based graphic object of early documents. Only its records are met now: module and
// wire records of files before version 37 begin with one, and files before version 10 list such
// objects as a container's children. It is read for the data today's objects take over, never
// written. Whoever reads it owns it.
#pragma once

#include <cstdint>

#include "core/doc_ob.h"
#include "platform/classlib/object.h"

class CGraphicObject : public CObject {
  RV_DECLARE_SERIAL(CGraphicObject)

 public:
  // Reading only: the identifier (from version 8), a link the old window kept, the rectangle.
  void Serialize(CArchive& ar) override;

  // The registry index of the module type it stood for; -1 when the record has none.
  int32_t GetIdentifier() const { return identifier_; }
  const doc_rect& GetRect() const { return rect_; }

 private:
  int32_t identifier_ = -1;
  doc_rect rect_;
};
