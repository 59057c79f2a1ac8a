/*
 * Lets CControl do its part first, then drops two old integers, so that later reads stay aligned,
 * or adds the host window.
 */
#include "controls/self_drawing.h"

#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(Ctl_SelfDrawing, 1)

void Ctl_SelfDrawing::Serialize(CArchive& ar) {
  CControl::Serialize(ar);
  if (ar.IsStoring()) return;
  const int32_t v = GetFileVersion();
  if (v >= 46 && v <= 52) {
    ar.ReadInt32();
    ar.ReadInt32();
  }
}

void Ctl_SelfDrawing::BuildVisuals(CVisualOb& frame) {
  CControl::BuildVisuals(frame);
  CreateHostWindow(frame);
}
