// A 32-bit software canvas: the pixels every panel paints into and every window backend shows,
// together with the drawing state a painting routine works with (origin, clip, font, text colour).
// Pixels are 0xAARRGGBB words, row after row, top row first.
//
// The alpha byte is the pixel's opacity (255 opaque). A canvas that a window shows is opaque
// throughout, and the drawing operations treat it so: fills, frames, lines and text write opaque
// colour; the raster operations (and, or, xor, invert) combine the colour bytes only and keep the
// target's alpha; copy carries the source's alpha along. Colours are straight, except in the
// source of alpha_blend, whose colours are already multiplied by their opacity (a skin picture
// with per-pixel transparency is held that way).
//
// Drawing operations take logical coordinates: the origin is added to reach the buffer, and
// nothing is drawn outside the clip rectangle (kept in buffer coordinates, never larger than the
// canvas). Source coordinates of a blit are the source canvas's buffer coordinates.
// GUI thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

using colour = uint32_t;  // 0xAARRGGBB

constexpr colour rgb(uint8_t r, uint8_t g, uint8_t b) {
  return 0xff000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}

// Skins and documents store colours as 0x00BBGGRR (red in the lowest byte).
constexpr colour from_colorref(uint32_t bgr) {
  return rgb(static_cast<uint8_t>(bgr), static_cast<uint8_t>(bgr >> 8), static_cast<uint8_t>(bgr >> 16));
}

struct point {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const point&, const point&) = default;
};

struct size {
  int32_t width = 0;
  int32_t height = 0;
};

struct rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  friend bool operator==(const rect&, const rect&) = default;
};

// The overlap of two rectangles; empty (possibly with right < left) when they do not meet.
rect intersect(const rect& a, const rect& b);

// A font as a skin's font category describes it.
struct font {
  std::string face = "System";
  int32_t height = 12;   // character (em) height in pixels
  int32_t weight = 400;  // 400 normal, 700 bold
  bool italic = false;
  bool underline = false;
  friend bool operator==(const font&, const font&) = default;
};

// The installed family a face name is drawn with: the common Windows faces map to their
// metric-compatible replacements; any other name is left to fontconfig's matching.
std::string installed_family(std::string_view face);
// The family names of every installed font, as fontconfig lists them (slow: list once).
std::vector<std::string> installed_font_families();

// Width (the advance) and height (ascent + descent) of a single line of text.
size measure_text(const font& f, std::string_view text);

// How text_out places text relative to its point; one horizontal and one vertical flag, or'ed.
enum text_align : uint32_t {
  align_left = 0,
  align_right = 2,
  align_centre = 6,
  align_top = 0,
  align_bottom = 8,
  align_baseline = 24,
};

// The raster operations of a blit; "src" is the source pixel, "dst" the target's.
enum class rop {
  copy,     // src
  and_src,  // dst & src: a white mask pixel keeps the target, a black one clears it
  or_src,   // dst | src
  xor_src,  // dst ^ src
};

struct pen {
  colour c = rgb(0, 0, 0);
  int32_t width = 1;
};

class canvas {
 public:
  canvas() = default;
  canvas(int32_t width, int32_t height, colour fill = rgb(0, 0, 0)) { resize(width, height, fill); }

  // Negative sizes count as 0. Also resets the origin to 0,0 and the clip to the whole canvas.
  void resize(int32_t width, int32_t height, colour fill = rgb(0, 0, 0));
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  const colour* pixels() const { return pixels_.data(); }
  colour* pixels() { return pixels_.data(); }
  // Reads the buffer directly, in buffer coordinates, without origin or clip; 0 outside the canvas.
  colour pixel(int32_t x, int32_t y) const;
  // A drawing call like the others: logical coordinates, nothing outside the clip.
  void set_pixel(int32_t x, int32_t y, colour c);

  // Drawing state.
  void set_origin(point p) { origin_ = p; }  // where logical 0,0 lies in the buffer
  point origin() const { return origin_; }
  void offset_origin(int32_t dx, int32_t dy) { origin_ = {origin_.x + dx, origin_.y + dy}; }
  void set_clip(const rect& r);        // r in logical coordinates
  void intersect_clip(const rect& r);  // r in logical coordinates
  void reset_clip();
  rect clip_box() const;  // the clip in logical coordinates

  // Fills r.
  void fill_rect(const rect& r, colour c);
  // A border of the given thickness just inside r.
  void frame_rect(const rect& r, colour c, int32_t thickness = 1);
  // Inverts the colour of every pixel of r.
  void invert_rect(const rect& r);
  // Lines of c in both diagonal directions, 8 pixels apart, aligned to the buffer's 0,0; the
  // pixels between them are left as they were.
  void hatch_rect(const rect& r, colour c);
  // The dotted focus or drag frame: every other pixel of a 1-pixel border inverted, so that
  // drawing it a second time takes it away.
  void focus_rect(const rect& r);
  // The size-grip glyph of a resizable object, in the bottom-right corner of r.
  void size_grip(const rect& r);

  // Copies the w x h block at (sx, sy) of src to (x, y), combined by op. The block is cut to
  // both canvases.
  void blit(int32_t x, int32_t y, int32_t w, int32_t h, const canvas& src, int32_t sx, int32_t sy,
            rop op = rop::copy);
  // A sprite through its mask: the target ANDed with mask, then ORed with picture, both read
  // at (sx, sy). White mask pixels keep the target; black ones show the picture.
  void masked_blit(int32_t x, int32_t y, int32_t w, int32_t h, const canvas& picture, const canvas& mask,
                   int32_t sx, int32_t sy);
  // Copies the pixels of src whose colour (alpha ignored) is not key.
  void transparent_blit(int32_t x, int32_t y, int32_t w, int32_t h, const canvas& src, int32_t sx, int32_t sy,
                        colour key);
  // Blends src, whose colours are premultiplied by their alpha, over the target: with t = 255 -
  // alpha, t = 0 writes the colour, t = 255 keeps the target, otherwise each channel becomes
  // colour + (target x t) / 256.
  void alpha_blend(int32_t x, int32_t y, int32_t w, int32_t h, const canvas& src, int32_t sx, int32_t sy);
  // One pixel of alpha_blend: the premultiplied source over the target, the target's alpha kept.
  static colour blend_over(colour target, colour source);

  // Lines in the pen's colour and width. A 1-pixel line covers its start point and not its end
  // point, so that segments joined end to start cover each pixel once.
  void line(point from, point to, const pen& p);
  void polyline(std::span<const point> points, const pen& p);
  // Fills the polygon's inside (alternate rule) with fill, then outlines it, closed, with p.
  void polygon(std::span<const point> points, const pen& p, colour fill);
  // A 1-pixel line that inverts the pixels it covers; drawn again, it takes itself away.
  void invert_line(point from, point to);

  // Text state, as a drawing context keeps it.
  void set_font(const ui::font& f) { font_ = f; }
  const ui::font& font() const { return font_; }
  void set_text_colour(colour c) { text_colour_ = c; }
  colour text_colour() const { return text_colour_; }
  void set_background_colour(colour c) { background_colour_ = c; }
  colour background_colour() const { return background_colour_; }
  // Opaque: text_out first fills the text's box with the background colour.
  void set_opaque_background(bool opaque) { opaque_background_ = opaque; }
  bool opaque_background() const { return opaque_background_; }
  void set_text_align(uint32_t align) { text_align_ = align; }
  uint32_t text_align() const { return text_align_; }

  size text_extent(std::string_view text) const { return measure_text(font_, text); }
  // One line of text in the current font and text colour, placed at (x, y) by the alignment.
  void text_out(int32_t x, int32_t y, std::string_view text);

 private:
  rect to_buffer(const rect& r) const;
  rect clipped(const rect& r) const { return intersect(to_buffer(r), clip_); }
  // The target and source blocks of a blit, cut to the clip and the source; false when empty.
  bool blit_area(int32_t& x, int32_t& y, int32_t& w, int32_t& h, const canvas& src, int32_t& sx,
                 int32_t& sy) const;
  // Calls row(target pixels, source pixels, count) for each row of the cut blit area.
  template <class Row>
  void combine(int32_t x, int32_t y, int32_t w, int32_t h, const canvas& src, int32_t sx, int32_t sy, Row row);
  void invert_pixel(int32_t bx, int32_t by);    // buffer coordinates, clipped
  void plot(int32_t bx, int32_t by, colour c);  // buffer coordinates, clipped

  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<colour> pixels_;
  point origin_;
  rect clip_;
  ui::font font_;
  colour text_colour_ = rgb(0, 0, 0);
  colour background_colour_ = rgb(255, 255, 255);
  bool opaque_background_ = true;
  uint32_t text_align_ = align_left | align_top;
};

// Selects a font, text colour and alignment with a transparent background into a canvas for
// drawing text, and gives the canvas back the text state it had when it goes.
class text_selection {
 public:
  text_selection(canvas& target, const font& f, colour c, uint32_t align)
      : target_(target),
        old_font_(target.font()),
        old_colour_(target.text_colour()),
        old_opaque_(target.opaque_background()),
        old_align_(target.text_align()) {
    target.set_font(f);
    target.set_text_colour(c);
    target.set_opaque_background(false);
    target.set_text_align(align);
  }
  ~text_selection() {
    target_.set_font(old_font_);
    target_.set_text_colour(old_colour_);
    target_.set_opaque_background(old_opaque_);
    target_.set_text_align(old_align_);
  }
  text_selection(const text_selection&) = delete;
  text_selection& operator=(const text_selection&) = delete;

 private:
  canvas& target_;
  font old_font_;
  colour old_colour_;
  bool old_opaque_;
  uint32_t old_align_;
};

}  // namespace ui
