#include "platform/ui/canvas.h"

#include <algorithm>

namespace ui {

void canvas::resize(int32_t width, int32_t height, colour fill) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill);
}

colour canvas::pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void canvas::set_pixel(int32_t x, int32_t y, colour c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = c;
}

void canvas::fill_rect(const rect& r, colour c) {
  const int32_t left = std::max(r.left, 0), right = std::min(r.right, width_);
  const int32_t top = std::max(r.top, 0), bottom = std::min(r.bottom, height_);
  for (int32_t y = top; y < bottom; ++y) {
    colour* row = pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
    std::fill(row + left, row + std::max(left, right), c);
  }
}

}  // namespace ui
