/*
 * Turns a skin's font category into a measured font and selects it into a canvas. A selector looks
 * up the category, gets the font from a process-wide list keyed by face and size, and changes four
 * canvas settings that it puts back when asked. The list is reached only under one mutex, and a
 * selector shares ownership of its entry, so clearing the list leaves a font in use intact.
 */
#include "gui/skin_font.h"

#include <list>
#include <mutex>

#include "core/skin_font_info.h"
#include "core/skin_info.h"

namespace skin {
namespace {

constexpr size_t kCachedFonts = 11;

// Newest first. Guards only the list: fonts are measured outside it, since measuring takes the
// font matcher's lock.
std::mutex cache_lock;
std::list<std::shared_ptr<const font_cache_entry>> cached;

// The caller must hold cache_lock. The key is the category's own face, before face_for, so "serif"
// and "Times New Roman" of the same size make two entries.
std::shared_ptr<const font_cache_entry> find_cached(const SkinFontInfo& category) {
  for (const auto& entry : cached)
    if (entry->face == category.GetFace() && entry->size == category.GetSize()) return entry;
  return nullptr;
}

}  // namespace

std::string face_for(const std::string& category_face) {
  if (category_face == "serif") return "Times New Roman";
  if (category_face == "sans-serif") return "Arial";
  if (category_face == "cursive") return "Zapf-Chancery";
  if (category_face == "fantasy") return "Western";
  if (category_face == "monospace") return "Courier New";
  return category_face;
}

ui::colour colour_of(int32_t colour_value) {
  const uint32_t v = static_cast<uint32_t>(colour_value);
  // For example, 0x7070FF gives red 0xFF, green 0x70 and blue 0x70.
  return ui::rgb(static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8 & 0xFF),
                 static_cast<uint8_t>(v >> 16 & 0xFF));
}

std::shared_ptr<const font_cache_entry> get_font_cache(const SkinFontInfo& category) {
  {
    std::lock_guard guard(cache_lock);
    if (auto entry = find_cached(category)) return entry;
  }
  auto entry = std::make_shared<font_cache_entry>();
  entry->face = category.GetFace();
  entry->size = category.GetSize();
  entry->font.face = face_for(category.GetFace());
  entry->font.height = category.GetSize();
  const ui::size eight = ui::measure_text(entry->font, "8");
  const ui::size em = ui::measure_text(entry->font, "M");
  // The division drops the remainder: widths of 7 and 12 average to 9.
  entry->average_width = (eight.width + em.width) / 2;
  entry->height = (em.height + eight.height) / 2;
  std::lock_guard guard(cache_lock);
  // Another panel may have made the same font meanwhile: the first made is the one kept.
  if (auto made = find_cached(category)) return made;
  if (cached.size() >= kCachedFonts) cached.pop_back();
  cached.push_front(entry);
  return entry;
}

void clear_font_cache() {
  std::lock_guard guard(cache_lock);
  cached.clear();
}

size_t font_cache_size() {
  std::lock_guard guard(cache_lock);
  return cached.size();
}

font_selector::font_selector(const SkinInfo* skin, ui::canvas& target, const std::string& category, uint32_t align)
    : target_(target),
      old_font_(target.font()),
      old_colour_(target.text_colour()),
      old_opaque_(target.opaque_background()),
      old_align_(target.text_align()) {
  // Without a skin the built-in category is used and the category name plays no part.
  const SkinFontInfo* info = skin ? skin->FindFontInfo(category) : SkinInfo::BuiltInFontInfo();
  font_ = get_font_cache(*info);
  target.set_font(font_->font);
  target.set_text_align(align);
  target.set_text_colour(colour_of(info->GetColour()));
  target.set_opaque_background(false);
}

// Selectors nested on one canvas must be restored in reverse order, since each puts back what it
// found when it was made.
void font_selector::restore() {
  target_.set_opaque_background(old_opaque_);
  target_.set_text_colour(old_colour_);
  target_.set_text_align(old_align_);
  target_.set_font(old_font_);
}

}  // namespace skin
