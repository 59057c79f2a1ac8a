/*
 * Keeps a skin's bitmaps and font categories in two lists behind one lock, and reads and writes
 * them as part of a patch. Lookups and additions hold the lock briefly and return plain pointers,
 * which stay good when a list grows because it holds owning pointers, not the objects. Serializing
 * works on copies, so the archive is not called under the lock.
 */
#include "core/skin_info.h"

#include <atomic>

#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(SkinInfo, 1)

namespace {

// The copy is a snapshot: items added later are missing from it, but its pointers remain valid
// while the skin lives.
template <class T>
std::vector<T*> pointers_of(std::mutex& lock, const std::vector<std::unique_ptr<T>>& list) {
  std::lock_guard guard(lock);
  std::vector<T*> pointers;
  pointers.reserve(list.size());
  for (const auto& item : list) pointers.push_back(item.get());
  return pointers;
}

// Written from a copy of the list: the archive may take locks of its own.
template <class T>
void write_list(CArchive& ar, const std::vector<T*>& list) {
  ar.WriteCount(static_cast<uint32_t>(list.size()));
  for (T* item : list) ar.WriteObject(item);
}

// Each stored reference takes at least its two-byte tag; null entries hold nothing. Read outside
// the lock, then appended under it.
template <class T>
void read_list(CArchive& ar, std::mutex& lock, std::vector<std::unique_ptr<T>>& list) {
  const uint32_t count = ar.ReadCount(2);
  std::vector<std::unique_ptr<T>> read;
  for (uint32_t i = 0; i < count; ++i)
    if (auto item = ar.ReadOwned<T>()) read.push_back(std::move(item));
  // An exception while reading leaves the skin's list as it was, since nothing has been appended
  // yet.
  std::lock_guard guard(lock);
  for (auto& item : read) list.push_back(std::move(item));
}

// Atomic because skins may be constructed on one thread while the reader is installed from
// another.
std::atomic<SkinInfo::FileCategoryReader> file_category_reader{nullptr};

}  // namespace

// The reader runs in the constructor's body, when the lists and the lock already exist and the
// lock is free, so it can call AddFontInfo.
SkinInfo::SkinInfo(SkinList* list, std::string name, int index)
    : name_(std::move(name)), index_(index), list_(list) {
  // A skin outside a list is never installed: it needs no file.
  if (FileCategoryReader reader = file_category_reader.load(); reader && list) reader(*this);
}

void SkinInfo::SetFileCategoryReader(FileCategoryReader reader) { file_category_reader.store(reader); }

std::vector<CAnimBitmap*> SkinInfo::GetBitmaps() const { return pointers_of(lock_, bitmaps_); }
std::vector<SkinFontInfo*> SkinInfo::GetFontInfos() const { return pointers_of(lock_, fonts_); }

CAnimBitmap* SkinInfo::FindBitmap(const std::string& name) const {
  std::lock_guard guard(lock_);
  for (const auto& bitmap : bitmaps_)
    if (bitmap->GetName() == name) return bitmap.get();
  return nullptr;
}

const SkinFontInfo* SkinInfo::FindFontInfo(const std::string& category) const {
  std::lock_guard guard(lock_);
  for (const auto& font : fonts_)
    if (font->GetCategory() == category) return font.get();
  // Returned for an unknown category, so callers need no null check.
  return BuiltInFontInfo();
}

const SkinFontInfo* SkinInfo::BuiltInFontInfo() {
  static const SkinFontInfo built_in(std::string(), "System", 12, 0xFFFFFF);
  return &built_in;
}

CAnimBitmap* SkinInfo::AddBitmap(std::unique_ptr<CAnimBitmap> bitmap) {
  std::lock_guard guard(lock_);
  // Search and append share one lock hold, so two threads cannot both add the same name. When the
  // name is held, the bitmap passed in is destroyed on return and the caller must use the result.
  for (const auto& held : bitmaps_)
    if (held->GetName() == bitmap->GetName()) return held.get();
  bitmaps_.push_back(std::move(bitmap));
  return bitmaps_.back().get();
}

SkinFontInfo* SkinInfo::AddFontInfo(std::unique_ptr<SkinFontInfo> font) {
  std::lock_guard guard(lock_);
  fonts_.push_back(std::move(font));
  return fonts_.back().get();
}

void SkinInfo::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(name_);
    write_list(ar, GetBitmaps());
    write_list(ar, GetFontInfos());
    return;
  }
  name_ = ar.ReadString();
  // Appended without a check for equal names; the searches return the first match, so entries held
  // before reading win.
  read_list(ar, lock_, bitmaps_);
  read_list(ar, lock_, fonts_);
}
