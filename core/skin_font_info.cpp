/*
 * Stores and reads one font category, with both directions keeping the same field order.
 */
#include "core/skin_font_info.h"

#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(SkinFontInfo, 1)

void SkinFontInfo::Serialize(CArchive& ar) {
  if (ar.IsStoring()) ar << category_ << face_ << size_ << colour_;
  else ar >> category_ >> face_ >> size_ >> colour_;
}
