// A skin's font categories on a canvas: the process's cache of the fonts the categories make
// (with their character metrics), and the selection of a category into a canvas for drawing text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/canvas.h"

class SkinFontInfo;
class SkinInfo;

namespace skin {

// One font made for a category: its key (the category's face and size), the font drawn with,
// and the average character width and the height, measured on "8" and "M".
struct font_cache_entry {
  std::string face;
  int32_t size = 0;
  ui::font font;
  int32_t average_width = 0;
  int32_t height = 0;
};

// The cached font of the category's face and size (exact; the colour plays no part). The cache
// keeps the 11 made last: a miss with more than 10 drops the one made longest ago, whether or not
// it was used since. Shared by the panels of every instance, on their own GUI threads: an entry
// handed out lives on while its holder keeps it, even once the cache has dropped it.
std::shared_ptr<const font_cache_entry> get_font_cache(const SkinFontInfo& category);
void clear_font_cache();
size_t font_cache_size();

// The face a category's generic family name stands for ("serif", "sans-serif", "cursive",
// "fantasy", "monospace", exactly); any other face as it is.
std::string face_for(const std::string& category_face);

// A category's colour value (red in the lowest byte) as a canvas colour.
ui::colour colour_of(int32_t colour_value);

// Selects a skin's font category into a canvas: its font, its colour as the text colour, a
// transparent background and the given alignment, keeping the four settings it replaces until
// restore() puts them back (background, colour, alignment, font). Nothing is restored by itself.
class font_selector {
 public:
  font_selector(const SkinInfo* skin, ui::canvas& target, const std::string& category, uint32_t align);
  void restore();
  const font_cache_entry& font() const { return *font_; }

 private:
  ui::canvas& target_;
  std::shared_ptr<const font_cache_entry> font_;
  ui::font old_font_;
  ui::colour old_colour_;
  bool old_opaque_;
  uint32_t old_align_;
};

}  // namespace skin
