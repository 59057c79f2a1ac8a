#include "gui/skin_bitmap_io.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "gui/skin_global_txt.h"
#include "platform/os/message_service.h"
#include "platform/ui/bmp_reader.h"

namespace skin {
namespace {

// Picture words hold a colour value with red in the lowest byte, shifted up by 8, over the
// transparency byte; the canvas holds 0xAARRGGBB.
uint32_t word_of(uint32_t r, uint32_t g, uint32_t b, uint32_t t) { return b << 24 | g << 16 | r << 8 | t; }
uint32_t red_of(uint32_t word) { return (word >> 8) & 0xFF; }
uint32_t green_of(uint32_t word) { return (word >> 16) & 0xFF; }
uint32_t blue_of(uint32_t word) { return word >> 24; }

// A settings line's words: split at the first space or comma, the separator dropped and the
// rest's leading white space cut; a rest that starts with a separator, or holds none, is one
// word. A word starting with ";" ends the line.
std::vector<std::string_view> settings_words(std::string_view rest) {
  std::vector<std::string_view> words;
  while (!rest.empty()) {
    const size_t at = rest.find_first_of(" ,");
    std::string_view word = (at == std::string_view::npos || at == 0) ? rest : rest.substr(0, at);
    if (word.front() == ';') break;
    words.push_back(word);
    if (word.size() == rest.size()) break;
    rest.remove_prefix(at + 1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\r'))
      rest.remove_prefix(1);
  }
  return words;
}

int32_t mouse_response_of(char c, int32_t current) {
  switch (c) {
    case 't': return CAnimBitmap::kDragVertical;
    case 'h':
    case 'f': return CAnimBitmap::kDragHorizontal;
    case 'c': return CAnimBitmap::kClick;
    case 'r': return CAnimBitmap::kRotary;
    case 's': return CAnimBitmap::kClickSteps;
    default: return current;
  }
}

bool read_picture(std::string_view data, ui::canvas& out, std::string& error) {
  return ui::read_bmp(reinterpret_cast<const uint8_t*>(data.data()), data.size(), out, error);
}

}  // namespace

void set_picture(CSkinBitmap& bitmap, const ui::canvas& picture, const ui::canvas* mask) {
  const int32_t width = picture.width();
  const int32_t height = picture.height();
  if (mask && (mask->width() != width || mask->height() != height)) mask = nullptr;
  std::vector<uint32_t> words(static_cast<size_t>(width) * static_cast<size_t>(height));
  const ui::colour* pixels = picture.pixels();
  for (size_t i = 0; i < words.size(); ++i) {
    const uint32_t p = pixels[i];
    const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (!mask) {
      words[i] = word_of(r, g, b, 0);
      continue;
    }
    const uint32_t m = (mask->pixels()[i] >> 16) & 0xFF;
    const uint32_t t = 256 - m;
    words[i] = word_of((r * t) >> 8, (g * t) >> 8, (b * t) >> 8, m);
  }
  bitmap.SetPicture(width, height, std::move(words), mask != nullptr);
}

void make_mask_from_colour(CSkinBitmap& bitmap, int32_t x, int32_t y) {
  const int32_t width = bitmap.GetWidth();
  if (x < 0 || y < 0 || x >= width || y >= bitmap.GetHeight() || bitmap.GetWords().empty()) return;
  std::vector<uint32_t> words = bitmap.GetWords();
  const uint32_t key = words[static_cast<size_t>(y) * width + x] >> 8;
  for (uint32_t& word : words)
    if ((word >> 8) == key) word = 0xFF;
  bitmap.SetPicture(width, bitmap.GetHeight(), std::move(words), bitmap.HasAlpha());
}

bool apply_settings(CAnimBitmap& bitmap, std::string_view text, int32_t& transparent_x, int32_t& transparent_y) {
  bitmap.SetFrames(bitmap.GetWidth(), bitmap.GetHeight(), 0);
  bool transparent_pixel = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> words = settings_words(line);
    if (words.size() < 2) continue;
    const std::string_view key = words[0];
    const size_t values = words.size() - 1;
    auto value = [&](size_t i) { return read_c_number(words[i], 10); };
    if (key == "type") {
      const std::string_view word = words[1];
      if (word == "slider") bitmap.SetType(CAnimBitmap::kSlider);
      else if (word == "knob" || word == "animated") bitmap.SetType(CAnimBitmap::kKnob);
      else if (word == "button") bitmap.SetType(CAnimBitmap::kButton);
      else if (word == "bargraph") bitmap.SetType(CAnimBitmap::kBarGraph);
    } else if (key == "frame_size" && values >= 2) {
      const int32_t frame_height = value(2);
      if (frame_height > 0) bitmap.SetFrames(value(1), frame_height, bitmap.GetHeight() / frame_height - 1);
    } else if (key == "handle_rect" && values >= 4) {
      bitmap.SetHandleRect(doc_rect{value(1), value(2), value(3), value(4)});
    } else if ((key == "handle_range" || key == "segment") && values >= 2) {
      bitmap.SetHandleRange(value(1), value(2));
    } else if (key == "orientation" || key == "tiled" || key == "mouse_response") {
      bitmap.SetMouseResponse(mouse_response_of(words[1].front(), bitmap.GetMouseResponse()));
    } else if (key == "line_end_length" || key == "segment_count") {
      bitmap.SetSegmentCount(value(1));
    } else if (key == "transparent_pixel" && values >= 2) {
      transparent_x = value(1);
      transparent_y = value(2);
      transparent_pixel = true;
    }
  }
  return transparent_pixel;
}

bool load_bitmap(CAnimBitmap& bitmap, std::string_view picture_bmp, std::string_view mask_bmp,
                 std::string_view settings, std::string& error) {
  bitmap.SetPicture(0, 0, {}, false);
  ui::canvas picture;
  ui::canvas mask;
  if (!read_picture(picture_bmp, picture, error)) return false;
  const bool masked = !mask_bmp.empty();
  if (masked && !read_picture(mask_bmp, mask, error)) return false;
  set_picture(bitmap, picture, masked ? &mask : nullptr);
  int32_t x = 0, y = 0;
  const bool transparent_pixel = apply_settings(bitmap, settings, x, y);
  if (!bitmap.HasAlpha() && transparent_pixel) make_mask_from_colour(bitmap, x, y);
  return true;
}

bool draw(const CSkinBitmap& bitmap, ui::canvas& target, int32_t x, int32_t y, int32_t width, int32_t height,
          int32_t source_x, int32_t source_y) {
  const std::vector<uint32_t>& words = bitmap.GetWords();
  if (words.empty()) {
    os::show_message("ERROR: trying to draw non initialised bmp");
    return false;
  }
  // Cut the source to the picture, moving the target point with it (64-bit, so that no position
  // a caller passes overflows); the canvas cuts the rest to its clip.
  int64_t sx = source_x, sy = source_y, dx = x, dy = y, w = width, h = height;
  if (sx < 0) dx -= sx, w += sx, sx = 0;
  if (sy < 0) dy -= sy, h += sy, sy = 0;
  w = std::min<int64_t>(w, int64_t{bitmap.GetWidth()} - sx);
  h = std::min<int64_t>(h, int64_t{bitmap.GetHeight()} - sy);
  if (w <= 0 || h <= 0 || dx > INT32_MAX || dy > INT32_MAX || dx + w <= INT32_MIN || dy + h <= INT32_MIN)
    return true;
  const ui::rect clip = target.clip_box();
  const int64_t left = std::max<int64_t>(dx, clip.left), top = std::max<int64_t>(dy, clip.top);
  const int64_t right = std::min<int64_t>(dx + w, clip.right), bottom = std::min<int64_t>(dy + h, clip.bottom);
  if (right <= left || bottom <= top) return true;
  // Each visible word is blended straight into the target's pixels, as alpha_blend would blend
  // it as a premultiplied colour with alpha 255 minus the transparency: no block is made for a
  // draw, which a repaint of a small area makes for every bitmap under it.
  const ui::point origin = target.origin();
  const int32_t picture_width = bitmap.GetWidth(), target_width = target.width();
  const int64_t block_width = right - left;
  for (int64_t row = top; row < bottom; ++row) {
    const uint32_t* from = words.data() + (sy + row - dy) * picture_width + (sx + left - dx);
    ui::colour* to = target.pixels() + (row + origin.y) * target_width + (left + origin.x);
    for (int64_t col = 0; col < block_width; ++col) {
      const uint32_t word = from[col];
      const ui::colour colour = red_of(word) << 16 | green_of(word) << 8 | blue_of(word);
      const uint32_t transparency = word & 0xFF;
      if (transparency == 0) to[col] = (to[col] & 0xFF000000u) | colour;
      else if (transparency != 255) to[col] = ui::canvas::blend_over(to[col], (255 - transparency) << 24 | colour);
    }
  }
  return true;
}

void draw_tiled(const CAnimBitmap& bitmap, ui::canvas& target, const ui::rect& area) {
  const ui::rect clipped = ui::intersect(area, target.clip_box());
  if (clipped.empty()) return;
  // The tile keeps its size whatever the area: the grid of copies must not move with the part
  // being repainted. The sums below are taken in 64 bits.
  const int32_t tile_width = bitmap.GetFrameWidth() > 0 ? bitmap.GetFrameWidth() : bitmap.GetWidth();
  const int32_t tile_height = bitmap.GetFrameHeight() > 0 ? bitmap.GetFrameHeight() : bitmap.GetHeight();
  if (tile_width <= 0 || tile_height <= 0) return;
  auto round_down = [](int64_t v, int64_t step) { return (v >= 0 ? v : v - step + 1) / step * step; };
  const int64_t left = round_down(clipped.left, tile_width), top = round_down(clipped.top, tile_height);
  // Each copy is cut to the area, as painting is cut to the part being repainted.
  for (int64_t ty = top; ty < clipped.bottom; ty += tile_height) {
    const int64_t y0 = std::max<int64_t>(ty, clipped.top),
                  y1 = std::min<int64_t>(ty + tile_height, clipped.bottom);
    for (int64_t tx = left; tx < clipped.right; tx += tile_width) {
      const int64_t x0 = std::max<int64_t>(tx, clipped.left),
                    x1 = std::min<int64_t>(tx + tile_width, clipped.right);
      draw(bitmap, target, static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
           static_cast<int32_t>(y1 - y0), static_cast<int32_t>(x0 - tx), static_cast<int32_t>(y0 - ty));
    }
  }
}

}  // namespace skin
