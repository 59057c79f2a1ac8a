/*
 * Reads the old titled box; there is no storing branch.
 */
#include "core/panel_box.h"

#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(CPanelBox, 1)

void CPanelBox::Serialize(CArchive& ar) {
  CGraphicObject::Serialize(ar);
  title_ = ar.ReadString();
}
