// Font categories on a canvas: the process's font cache and selecting a category for text.
#include <gtest/gtest.h>

#include <string>

#include "core/skin_font_info.h"
#include "core/skin_info.h"
#include "gui/skin_font.h"

namespace skin_font_test {

namespace {

TEST(SkinFontCache, KeepsTheElevenMadeLastAndIgnoresColour) {
  skin::clear_font_cache();
  const SkinFontInfo first("a", "Arial", 9, 0xFF);
  const auto made = skin::get_font_cache(first);
  EXPECT_EQ(skin::get_font_cache(SkinFontInfo("b", "Arial", 9, 0x00FF00)), made);  // colour plays no part
  EXPECT_NE(skin::get_font_cache(SkinFontInfo("c", "arial", 9, 0xFF)), made);      // the face is exact
  for (int size = 10; size < 19; ++size) skin::get_font_cache(SkinFontInfo("x", "Arial", size, 0));
  EXPECT_EQ(skin::font_cache_size(), 11u);
  EXPECT_EQ(skin::get_font_cache(first), made);             // a hit, which does not move it
  skin::get_font_cache(SkinFontInfo("x", "Arial", 40, 0));  // the twelfth: the first made goes
  EXPECT_EQ(skin::font_cache_size(), 11u);
  const auto again = skin::get_font_cache(first);
  EXPECT_NE(again, made);
  EXPECT_EQ(skin::font_cache_size(), 11u);
  EXPECT_EQ(again->size, 9);
  EXPECT_GT(again->height, 0);
  EXPECT_GT(again->average_width, 0);
  // The dropped entry still serves the panel that holds it.
  EXPECT_EQ(made->size, 9);
  EXPECT_EQ(made->height, again->height);
  skin::clear_font_cache();
}

TEST(SkinFontCache, GenericFamiliesStandForFacesAndColoursHaveRedLowest) {
  const std::pair<const char*, const char*> faces[] = {
      {"serif", "Times New Roman"}, {"sans-serif", "Arial"},      {"cursive", "Zapf-Chancery"},
      {"fantasy", "Western"},       {"monospace", "Courier New"}, {"Monospace", "Monospace"},
      {"Verdana", "Verdana"},
  };
  for (auto [category, face] : faces) EXPECT_EQ(skin::face_for(category), face) << category;
  EXPECT_EQ(skin::colour_of(0x0000FF), ui::rgb(255, 0, 0));
  EXPECT_EQ(skin::colour_of(0xFF8000), ui::rgb(0, 0x80, 0xFF));
}

TEST(SkinFontSelector, SelectsTheCategoryAndRestoresWhatWasThere) {
  SkinInfo skin;
  skin.AddFontInfo(std::make_unique<SkinFontInfo>("plug", "monospace", 10, 0x0000FF));
  ui::canvas target(10, 10);
  target.set_text_colour(ui::rgb(1, 2, 3));
  target.set_text_align(ui::align_right);
  const ui::font before = target.font();
  skin::font_selector selector(&skin, target, "plug", ui::align_centre | ui::align_bottom);
  EXPECT_EQ(target.font().face, "Courier New");
  EXPECT_EQ(target.font().height, 10);
  EXPECT_EQ(target.text_colour(), ui::rgb(255, 0, 0));
  EXPECT_FALSE(target.opaque_background());
  EXPECT_EQ(target.text_align(), uint32_t{ui::align_centre | ui::align_bottom});
  selector.restore();
  EXPECT_EQ(target.font().face, before.face);
  EXPECT_EQ(target.text_colour(), ui::rgb(1, 2, 3));
  EXPECT_TRUE(target.opaque_background());
  EXPECT_EQ(target.text_align(), uint32_t{ui::align_right});
  // A category the skin lacks is the built-in one: System, 12, white.
  skin::font_selector fallback(&skin, target, "Plug", 0);
  EXPECT_EQ(target.font().face, "System");
  EXPECT_EQ(target.text_colour(), ui::rgb(255, 255, 255));
  fallback.restore();
}

}  // namespace

}  // namespace skin_font_test
