/*
 * Draws into the canvas's pixel buffer in software: filled and inverted shapes, and blits from
 * other canvases. Shapes given in logical coordinates are moved by the origin and cut to the clip,
 * after which the loops write to the buffer directly. Blits share one path: combine has blit_area
 * cut the block to the clip and the source, then passes each row to a small function that does the
 * pixel arithmetic. The code rests on the clip never reaching outside the buffer, so whatever
 * changes the size or the clip must keep that true.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cstdlib>

namespace ui {

namespace {

constexpr colour kColourBits = 0x00ffffffu;

// rgb of a, alpha of b.
colour with_alpha_of(colour c, colour alpha_from) { return (c & kColourBits) | (alpha_from & ~kColourBits); }

}  // namespace

rect intersect(const rect& a, const rect& b) {
  const rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  // Rectangles that miss each other or merely touch give 0,0,0,0, so callers never see a negative
  // width or height.
  return r.empty() ? rect{} : r;
}

void canvas::resize(int32_t width, int32_t height, colour fill) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill);
  origin_ = {};
  // The old clip may reach beyond the new buffer, so it must be replaced along with the pixels.
  clip_ = {0, 0, width_, height_};
}

colour canvas::pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void canvas::set_pixel(int32_t x, int32_t y, colour c) { plot(x + origin_.x, y + origin_.y, c); }

rect canvas::to_buffer(const rect& r) const {
  return {r.left + origin_.x, r.top + origin_.y, r.right + origin_.x, r.bottom + origin_.y};
}

// Starts from the whole canvas, so it can widen the clip, while intersect_clip can only narrow it.
// The clip is stored in buffer coordinates: moving the origin later leaves it on the same pixels.
void canvas::set_clip(const rect& r) { clip_ = intersect(to_buffer(r), {0, 0, width_, height_}); }

void canvas::intersect_clip(const rect& r) { clip_ = intersect(to_buffer(r), clip_); }

void canvas::reset_clip() { clip_ = {0, 0, width_, height_}; }

rect canvas::clip_box() const {
  return {clip_.left - origin_.x, clip_.top - origin_.y, clip_.right - origin_.x, clip_.bottom - origin_.y};
}

void canvas::fill_rect(const rect& r, colour c) {
  const rect b = clipped(r);
  for (int32_t y = b.top; y < b.bottom; ++y) {
    colour* row = pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
    std::fill(row + b.left, row + std::max(b.left, b.right), c);
  }
}

void canvas::frame_rect(const rect& r, colour c, int32_t thickness) {
  if (r.empty() || thickness <= 0) return;
  // A border thicker than the rectangle is held to its size, so no strip reaches outside r.
  const int32_t tx = std::min(thickness, r.width()), ty = std::min(thickness, r.height());
  fill_rect({r.left, r.top, r.right, r.top + ty}, c);
  fill_rect({r.left, r.bottom - ty, r.right, r.bottom}, c);
  // The side strips leave out the rows the top and bottom strips cover: at height 10 and thickness
  // 2 they run from row 2 up to, not including, row 8.
  fill_rect({r.left, r.top + ty, r.left + tx, r.bottom - ty}, c);
  fill_rect({r.right - tx, r.top + ty, r.right, r.bottom - ty}, c);
}

void canvas::invert_rect(const rect& r) {
  const rect b = clipped(r);
  for (int32_t y = b.top; y < b.bottom; ++y)
    for (int32_t x = b.left; x < b.right; ++x) pixels_[static_cast<size_t>(y) * width_ + x] ^= kColourBits;
}

// In buffer row 0 the two tests pick x = 0, 8 and x = 7, 15; in row 1 they pick 1, 9 and 6, 14, so
// one set of lines leans each way.
void canvas::hatch_rect(const rect& r, colour c) {
  const rect b = clipped(r);
  for (int32_t y = b.top; y < b.bottom; ++y)
    for (int32_t x = b.left; x < b.right; ++x)
      if (((x - y) & 7) == 0 || ((x + y) & 7) == 7) pixels_[static_cast<size_t>(y) * width_ + x] = c;
}

void canvas::invert_pixel(int32_t bx, int32_t by) {
  if (bx < clip_.left || bx >= clip_.right || by < clip_.top || by >= clip_.bottom) return;
  pixels_[static_cast<size_t>(by) * width_ + bx] ^= kColourBits;
}

void canvas::focus_rect(const rect& r) {
  if (r.empty()) return;
  const rect b = to_buffer(r);
  auto dot = [&](int32_t x, int32_t y) {
    if (((x + y) & 1) == 0) invert_pixel(x, y);
  };
  for (int32_t x = b.left; x < b.right; ++x) {
    dot(x, b.top);
    // A rectangle one pixel high has the same top and bottom row; inverting it twice would erase
    // the dots. The column loop guards one-pixel widths likewise, and skips the corner rows
    // already drawn.
    if (b.bottom - 1 > b.top) dot(x, b.bottom - 1);
  }
  for (int32_t y = b.top + 1; y < b.bottom - 1; ++y) {
    dot(b.left, y);
    if (b.right - 1 > b.left) dot(b.right - 1, y);
  }
}

void canvas::size_grip(const rect& r) {
  // Diagonal ridges towards the corner: a light line, two shadow lines, a gap.
  const int32_t side = std::min(r.width(), r.height());
  for (int32_t dy = 0; dy < side; ++dy) {
    for (int32_t dx = 0; dx < side; ++dx) {
      const int32_t u = dx + dy;  // distance from the bottom-right corner along the diagonal
      // Stopping at side keeps the glyph to the triangle nearest the corner: with side 12, the
      // diagonals 0 to 11.
      if (u >= side || u % 4 == 3) continue;
      const colour c = u % 4 == 0 ? rgb(255, 255, 255) : rgb(128, 128, 128);
      fill_rect({r.right - 1 - dx, r.bottom - 1 - dy, r.right - dx, r.bottom - dy}, c);
    }
  }
}

// The parameters are both input and result: on success x and y change from logical to buffer
// coordinates, and on false all are left as given. With the clip starting at 0, a 10-wide block
// going to buffer x = -3 from sx = 0 becomes x = 0, sx = 3, w = 7.
bool canvas::blit_area(int32_t& x, int32_t& y, int32_t& w, int32_t& h, const canvas& src, int32_t& sx,
                       int32_t& sy) const {
  // Work in 64 bits: hostile sizes must not overflow the cut.
  int64_t bx = static_cast<int64_t>(x) + origin_.x, by = static_cast<int64_t>(y) + origin_.y;
  int64_t sx64 = sx, sy64 = sy, w64 = w, h64 = h;
  auto cut_start = [&](int64_t& a, int64_t& b, int64_t& len, int64_t a_min, int64_t b_min) {
    // Target and source must advance together to stay matched, so the larger of the two shortfalls
    // is skipped on both.
    const int64_t skip = std::max({a_min - a, b_min - b, int64_t{0}});
    a += skip;
    b += skip;
    len -= skip;
  };
  cut_start(bx, sx64, w64, clip_.left, 0);
  cut_start(by, sy64, h64, clip_.top, 0);
  // The room left is measured from the starts just moved, so this must follow both cut_start
  // calls.
  w64 = std::min({w64, clip_.right - bx, src.width_ - sx64});
  h64 = std::min({h64, clip_.bottom - by, src.height_ - sy64});
  if (w64 <= 0 || h64 <= 0) return false;
  x = static_cast<int32_t>(bx);
  y = static_cast<int32_t>(by);
  sx = static_cast<int32_t>(sx64);
  sy = static_cast<int32_t>(sy64);
  w = static_cast<int32_t>(w64);
  h = static_cast<int32_t>(h64);
  return true;
}

template <class Row>
void canvas::combine(int32_t x, int32_t y, int32_t w, int32_t h, const canvas& src, int32_t sx, int32_t sy,
                     Row row) {
  if (&src == this) {
    // Rows written early could otherwise be read again as source further down. The copy has
    // another address, so the call below does not come back here.
    const canvas copy = src;  // overlapping blocks of one canvas
    combine(x, y, w, h, copy, sx, sy, row);
    return;
  }
  if (!blit_area(x, y, w, h, src, sx, sy)) return;
  for (int32_t r = 0; r < h; ++r)
    row(pixels_.data() + static_cast<size_t>(y + r) * width_ + x,
        src.pixels_.data() + static_cast<size_t>(sy + r) * src.width_ + sx, w);
}

void canvas::blit(int32_t x, int32_t y, int32_t w, int32_t h, const canvas& src, int32_t sx, int32_t sy, rop op) {
  combine(x, y, w, h, src, sx, sy, [op](colour* d, const colour* s, int32_t n) {
    switch (op) {
      case rop::copy: std::copy(s, s + n, d); break;
      case rop::and_src:
        // Setting the mask's alpha bits to 1 makes the AND leave the target's alpha alone; or_src
        // and xor_src clear them to 0 for the same end.
        for (int32_t i = 0; i < n; ++i) d[i] &= s[i] | ~kColourBits;
        break;
      case rop::or_src:
        for (int32_t i = 0; i < n; ++i) d[i] |= s[i] & kColourBits;
        break;
      case rop::xor_src:
        for (int32_t i = 0; i < n; ++i) d[i] ^= s[i] & kColourBits;
        break;
    }
  });
}

void canvas::masked_blit(int32_t x, int32_t y, int32_t w, int32_t h, const canvas& picture, const canvas& mask,
                         int32_t sx, int32_t sy) {
  // The AND must come first, to clear the pixels the picture is then ORed into. The picture should
  // be black where the mask is white, or its colour mixes into the target kept there.
  blit(x, y, w, h, mask, sx, sy, rop::and_src);
  blit(x, y, w, h, picture, sx, sy, rop::or_src);
}

void canvas::transparent_blit(int32_t x, int32_t y, int32_t w, int32_t h, const canvas& src, int32_t sx,
                              int32_t sy, colour key) {
  combine(x, y, w, h, src, sx, sy, [key](colour* d, const colour* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
      if (((s[i] ^ key) & kColourBits) != 0) d[i] = s[i];
  });
}

// For a source red of 64 at alpha 128 over a target red of 128, t is 127 and the result is 64 +
// (128 x 127 >> 8) = 127.
colour canvas::blend_over(colour target, colour source) {
  const uint32_t t = 255 - (source >> 24);
  if (t == 0) return with_alpha_of(source, target);
  if (t == 255) return target;
  colour out = target & ~kColourBits;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t v = ((source >> shift) & 255) + ((((target >> shift) & 255) * t) >> 8);
    // A source colour larger than its alpha allows can push the sum past 255; the cap keeps it
    // from spilling into the next channel.
    out |= std::min(v, 255u) << shift;
  }
  return out;
}

void canvas::alpha_blend(int32_t x, int32_t y, int32_t w, int32_t h, const canvas& src, int32_t sx, int32_t sy) {
  combine(x, y, w, h, src, sx, sy, [](colour* d, const colour* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i) d[i] = blend_over(d[i], s[i]);
  });
}

}  // namespace ui
