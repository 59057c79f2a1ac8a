#include "core/graphic_object.h"

#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(CGraphicObject, 1)

void CGraphicObject::Serialize(CArchive& ar) {
  if (ar.IsStoring()) throw classlib::archive_error(classlib::archive_error::reason::not_creatable);
  if (CDocOb::GetFileVersion() >= 8) identifier_ = ar.ReadInt32();
  // The old window's link (its parent, mostly a back-reference): it still takes its place in the
  // archive's object table, but nothing keeps it.
  ar.ReadRef<CObject>();
  rect_ = read_doc_rect(ar);
}
