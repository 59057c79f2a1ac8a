#include "core/skin_info.h"

#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(SkinInfo, 1)

namespace {

template <class T>
void write_list(CArchive& ar, const std::vector<std::unique_ptr<T>>& list) {
  ar.WriteCount(static_cast<uint32_t>(list.size()));
  for (const auto& item : list) ar.WriteObject(item.get());
}

// Each stored reference takes at least its two-byte tag; null entries hold nothing.
template <class T>
void read_list(CArchive& ar, std::vector<std::unique_ptr<T>>& list) {
  const uint32_t count = ar.ReadCount(2);
  for (uint32_t i = 0; i < count; ++i)
    if (auto item = ar.ReadOwned<T>()) list.push_back(std::move(item));
}

}  // namespace

CAnimBitmap* SkinInfo::AddBitmap(std::unique_ptr<CAnimBitmap> bitmap) {
  bitmaps_.push_back(std::move(bitmap));
  return bitmaps_.back().get();
}

SkinFontInfo* SkinInfo::AddFontInfo(std::unique_ptr<SkinFontInfo> font) {
  fonts_.push_back(std::move(font));
  return fonts_.back().get();
}

void SkinInfo::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(name_);
    write_list(ar, bitmaps_);
    write_list(ar, fonts_);
    return;
  }
  name_ = ar.ReadString();
  read_list(ar, bitmaps_);
  read_list(ar, fonts_);
}
