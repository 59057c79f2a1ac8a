// A 32-bit software canvas: the pixels every panel paints into and every window backend shows.
// Pixels are 0xAARRGGBB words, row after row, top row first.
#pragma once

#include <cstdint>
#include <vector>

namespace ui {

using colour = uint32_t;  // 0xAARRGGBB

constexpr colour rgb(uint8_t r, uint8_t g, uint8_t b) {
  return 0xff000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}

struct rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
};

class canvas {
 public:
  canvas() = default;
  canvas(int32_t width, int32_t height, colour fill = rgb(0, 0, 0)) { resize(width, height, fill); }

  // Negative sizes count as 0.
  void resize(int32_t width, int32_t height, colour fill = rgb(0, 0, 0));
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  const colour* pixels() const { return pixels_.data(); }
  colour* pixels() { return pixels_.data(); }
  colour pixel(int32_t x, int32_t y) const;  // 0 outside the canvas
  void set_pixel(int32_t x, int32_t y, colour c);  // nothing outside the canvas
  // Fills r, clipped to the canvas.
  void fill_rect(const rect& r, colour c);

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<colour> pixels_;
};

}  // namespace ui
