// Fuzzes the skin folders' text files: any input is read as a "global.txt" and as a bitmap's
// settings file. Nothing may crash or read past the text; every category has a name and the
// settings leave the bitmap's picture as it was.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/anim_bitmap.h"
#include "gui/skin_bitmap_io.h"
#include "gui/skin_global_txt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const std::vector<std::string> faces{"Arial", "Courier New", "DejaVu Sans"};
  const auto categories = skin::parse_global_txt(text, faces);
  if (categories.size() > skin::kGlobalTxtMaxCategories) __builtin_trap();
  for (const auto& category : categories)
    if (!category) __builtin_trap();

  CAnimBitmap bitmap("fuzz");
  bitmap.SetPicture(4, 12, std::vector<uint32_t>(48, 0x11223300u), false);
  int32_t x = 0, y = 0;
  if (skin::apply_settings(bitmap, text, x, y)) skin::make_mask_from_colour(bitmap, x, y);
  if (bitmap.GetWords().size() != 48 || bitmap.GetWidth() != 4) __builtin_trap();
  ui::canvas target(8, 8);
  skin::draw_tiled(bitmap, target, ui::rect{0, 0, 8, 8});
  return 0;
}
