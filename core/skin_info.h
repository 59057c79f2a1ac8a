// One skin: its name, its bitmaps and its font categories, as a patch carries it. The skin list
// owns the skins it holds; a skin owns its bitmaps and categories.
//
// An installed skin is shared by every plug-in instance of the process, and each instance's panel
// fills its bitmaps on its own GUI thread: the lists are guarded by the skin's lock. A bitmap or
// category handed out stays where it is until the skin goes, whatever is added meanwhile.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/anim_bitmap.h"
#include "core/skin_font_info.h"
#include "platform/classlib/object.h"

class SkinList;

class SkinInfo : public CObject {
  RV_DECLARE_SERIAL(SkinInfo)

 public:
  using BitmapList = std::vector<std::unique_ptr<CAnimBitmap>>;
  using FontList = std::vector<std::unique_ptr<SkinFontInfo>>;

  SkinInfo() = default;
  // A skin of the list; its categories start with those of its folder's "global.txt", read by
  // the reader the panel layer installs (none before that, nor for a skin without a list).
  SkinInfo(SkinList* list, std::string name, int index);

  // Reads a new skin's "global.txt" categories into it. Installed once at start-up.
  using FileCategoryReader = void (*)(SkinInfo& skin);
  static void SetFileCategoryReader(FileCategoryReader reader);

  // The name, the bitmaps (a count, then each CAnimBitmap object), the font categories (a count,
  // then each SkinFontInfo object), the same way in both directions. Read ones are appended.
  void Serialize(CArchive& ar) override;

  const std::string& GetName() const { return name_; }
  int GetIndex() const { return index_; }
  SkinList* GetSkinList() const { return list_; }  // null for a skin made by class name
  // The bitmaps and categories held now, in order.
  std::vector<CAnimBitmap*> GetBitmaps() const;
  std::vector<SkinFontInfo*> GetFontInfos() const;
  // The first bitmap of exactly that name, or null.
  CAnimBitmap* FindBitmap(const std::string& name) const;
  // The first category of exactly that name (case-sensitive); the built-in category when the
  // skin has none of that name. Never null.
  const SkinFontInfo* FindFontInfo(const std::string& category) const;
  // The category that stands for every one a skin lacks: no name, face "System", size 12, white.
  static const SkinFontInfo* BuiltInFontInfo();
  // Appends the bitmap unless one of its name is held, and returns the one held: two panels that
  // load the same picture at once share the first added.
  CAnimBitmap* AddBitmap(std::unique_ptr<CAnimBitmap> bitmap);
  SkinFontInfo* AddFontInfo(std::unique_ptr<SkinFontInfo> font);

 private:
  std::string name_;
  int index_ = 0;
  // Guards the two lists only; never held while calling out.
  mutable std::mutex lock_;
  BitmapList bitmaps_;
  FontList fonts_;
  SkinList* list_ = nullptr;
};
