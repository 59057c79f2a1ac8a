#include "gui/skin_font.h"

#include <list>

#include "core/skin_font_info.h"
#include "core/skin_info.h"

namespace skin {
namespace {

constexpr size_t kCachedFonts = 11;

// Newest first. A list, so that entries handed out stay where they are while others come and go.
std::list<font_cache_entry>& cache() {
  static std::list<font_cache_entry> fonts;
  return fonts;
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
  return ui::rgb(static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8 & 0xFF), static_cast<uint8_t>(v >> 16 & 0xFF));
}

const font_cache_entry& get_font_cache(const SkinFontInfo& category) {
  std::list<font_cache_entry>& fonts = cache();
  for (const font_cache_entry& entry : fonts)
    if (entry.face == category.GetFace() && entry.size == category.GetSize()) return entry;
  if (fonts.size() >= kCachedFonts) fonts.pop_back();
  font_cache_entry entry;
  entry.face = category.GetFace();
  entry.size = category.GetSize();
  entry.font.face = face_for(category.GetFace());
  entry.font.height = category.GetSize();
  const ui::size eight = ui::measure_text(entry.font, "8");
  const ui::size em = ui::measure_text(entry.font, "M");
  entry.average_width = (eight.width + em.width) / 2;
  entry.height = (em.height + eight.height) / 2;
  fonts.push_front(std::move(entry));
  return fonts.front();
}

void clear_font_cache() { cache().clear(); }
size_t font_cache_size() { return cache().size(); }

font_selector::font_selector(const SkinInfo* skin, ui::canvas& target, const std::string& category, uint32_t align)
    : target_(target),
      old_font_(target.font()),
      old_colour_(target.text_colour()),
      old_opaque_(target.opaque_background()),
      old_align_(target.text_align()) {
  const SkinFontInfo* info = skin ? skin->FindFontInfo(category) : SkinInfo::BuiltInFontInfo();
  font_ = &get_font_cache(*info);
  target.set_font(font_->font);
  target.set_text_align(align);
  target.set_text_colour(colour_of(info->GetColour()));
  target.set_opaque_background(false);
}

void font_selector::restore() {
  target_.set_opaque_background(old_opaque_);
  target_.set_text_colour(old_colour_);
  target_.set_text_align(old_align_);
  target_.set_font(old_font_);
}

}  // namespace skin
