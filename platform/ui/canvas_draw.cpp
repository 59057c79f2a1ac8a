// Lines, polygons and text on a canvas: 1-pixel lines walked here, so that they come out as a
// drawing context draws them (no smoothing, end point left out); wide lines, polygon insides and
// text through cairo on an image surface over the canvas's own pixels.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/system_library.h"

namespace ui {

namespace {

// Calls plot(x, y) for every pixel of the line from (x, y) up to, not including, (ex, ey).
template <class Plot>
void walk_line(int32_t x, int32_t y, int32_t ex, int32_t ey, Plot plot) {
  const int64_t dx = std::llabs(static_cast<int64_t>(ex) - x), dy = -std::llabs(static_cast<int64_t>(ey) - y);
  const int32_t stepx = x < ex ? 1 : -1, stepy = y < ey ? 1 : -1;
  int64_t err = dx + dy;
  while (x != ex || y != ey) {
    plot(x, y);
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += stepx;
    }
    if (e2 <= dx) {
      err += dx;
      y += stepy;
    }
  }
}

struct cairo_deleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using cairo_ptr = std::unique_ptr<cairo_t, cairo_deleter>;
using surface_ptr = std::unique_ptr<cairo_surface_t, cairo_deleter>;

void set_source(cairo_t* cr, colour c) {
  cairo_set_source_rgb(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0);
}

bool same_face(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

std::string fontconfig_family(const std::string& face) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return face;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string family = face;
  FcChar8* name = nullptr;
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
    family = reinterpret_cast<const char*>(name);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return family;
}

// Selects f into cr; the same settings for measuring and drawing, so that extents fit the ink.
void select_font(cairo_t* cr, const font& f) {
  cairo_select_font_face(cr, installed_family(f.face).c_str(),
                         f.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         f.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, std::max(1, std::abs(f.height)));
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

struct text_box {
  double advance = 0;
  double ascent = 0;
  double descent = 0;
};

// The extents of text in the font selected into cr.
text_box extents(cairo_t* cr, std::string_view text) {
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  const std::string s(text);
  cairo_text_extents_t te;
  cairo_text_extents(cr, s.c_str(), &te);
  return {te.x_advance, fe.ascent, fe.descent};
}

// The characters whose advances a thread keeps for each font it measured: the printable ASCII.
constexpr char kFirstTabled = ' ';
constexpr char kLastTabled = '~';
// The fonts a thread keeps advances for; the one kept longest goes first.
constexpr size_t kTabledFonts = 32;

struct font_metrics {
  font measured;
  double ascent = 0;
  double descent = 0;
  std::array<double, kLastTabled - kFirstTabled + 1> advance{};
};

// A panel measures its labels on every paint, and cairo turns the text into glyphs again at each
// measure. Each thread keeps the context it measures with, the font last selected into it, and
// for each font it measured the font's extents and the advance of each printable ASCII character.
// cairo's text places each glyph at the sum of the advances before it, so a text of those
// characters measures as the sum of theirs, which is what cairo would answer; any other text is
// measured by cairo.
struct measuring_context {
  surface_ptr surface;
  cairo_ptr cr;
  font selected;
  std::vector<font_metrics> fonts;

  bool ready() {
    if (cr == nullptr) {
      surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
      cr.reset(cairo_create(surface.get()));
      if (cr == nullptr) return false;
      select_font(cr.get(), selected);
    }
    return true;
  }

  void select(const font& f) {
    if (selected == f) return;
    select_font(cr.get(), f);
    selected = f;
  }

  const font_metrics& metrics_of(const font& f) {
    for (const font_metrics& m : fonts)
      if (m.measured == f) return m;
    select(f);
    font_metrics m;
    m.measured = f;
    cairo_font_extents_t fe;
    cairo_font_extents(cr.get(), &fe);
    m.ascent = fe.ascent;
    m.descent = fe.descent;
    for (char c = kFirstTabled; c <= kLastTabled; ++c) {
      const char one[2] = {c, '\0'};
      cairo_text_extents_t te;
      cairo_text_extents(cr.get(), one, &te);
      m.advance[static_cast<size_t>(c - kFirstTabled)] = te.x_advance;
    }
    if (fonts.size() == kTabledFonts) fonts.erase(fonts.begin());
    fonts.push_back(std::move(m));
    return fonts.back();
  }
};

// The extents of text in f, as cairo measures it.
text_box measure(const font& f, std::string_view text) {
  thread_local measuring_context context;
  if (!context.ready()) return {};
  const bool tabled =
      std::all_of(text.begin(), text.end(), [](char c) { return c >= kFirstTabled && c <= kLastTabled; });
  if (!tabled) {
    context.select(f);
    return extents(context.cr.get(), text);
  }
  const font_metrics& m = context.metrics_of(f);
  double advance = 0;
  for (const char c : text) advance += m.advance[static_cast<size_t>(c - kFirstTabled)];
  return {advance, m.ascent, m.descent};
}

}  // namespace

std::string installed_family(std::string_view face) {
  static const std::pair<const char*, const char*> kReplacements[] = {
      {"Arial", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},
      {"System", "DejaVu Sans"},
  };
  for (const auto& [windows, installed] : kReplacements)
    if (same_face(face, windows)) return installed;
  // Matching reads fontconfig's configuration; remember each answer. The panels of several
  // instances ask on their own threads: the lock guards the map only, and fontconfig, which has
  // locks of its own, is asked outside it (two threads asking at once keep the first answer).
  static std::mutex lock;
  static std::map<std::string, std::string, std::less<>> matched;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (auto it = matched.find(face); it != matched.end()) return it->second;
  }
  std::string family = fontconfig_family(std::string(face));
  std::lock_guard<std::mutex> guard(lock);
  return matched.emplace(std::string(face), std::move(family)).first->second;
}

std::vector<std::string> installed_font_families() {
  std::vector<std::string> families;
  // A patch's skin may ask with no editor open: without the font library there are no faces.
  if (std::string missing; !open_system_library(system_library::fontconfig, missing)) return families;
  FcConfig* config = FcInitLoadConfigAndFonts();
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetCreate();
  if (objects && !FcObjectSetAdd(objects, FC_FAMILY)) {
    FcObjectSetDestroy(objects);
    objects = nullptr;
  }
  if (FcFontSet* set = config && pattern && objects ? FcFontList(config, pattern, objects) : nullptr) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
        families.emplace_back(reinterpret_cast<const char*>(family));
    }
    FcFontSetDestroy(set);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  if (config) FcConfigDestroy(config);
  return families;
}

size measure_text(const font& f, std::string_view text) {
  const text_box box = measure(f, text);
  return {static_cast<int32_t>(std::lround(box.advance)),
          static_cast<int32_t>(std::lround(box.ascent + box.descent))};
}

void canvas::plot(int32_t bx, int32_t by, colour c) {
  if (bx < clip_.left || bx >= clip_.right || by < clip_.top || by >= clip_.bottom) return;
  pixels_[static_cast<size_t>(by) * width_ + bx] = c;
}

void canvas::invert_line(point from, point to) {
  walk_line(from.x + origin_.x, from.y + origin_.y, to.x + origin_.x, to.y + origin_.y,
            [this](int32_t x, int32_t y) { invert_pixel(x, y); });
}

namespace {

// A cairo context drawing into the canvas's pixels, translated by its origin and cut to its clip.
cairo_ptr open_cairo(colour* pixels, int32_t width, int32_t height, point origin, const rect& clip,
                     surface_ptr& surface) {
  surface.reset(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32,
                                                    width, height, width * 4));
  cairo_ptr cr(cairo_create(surface.get()));
  cairo_rectangle(cr.get(), clip.left, clip.top, clip.width(), clip.height());
  cairo_clip(cr.get());
  cairo_translate(cr.get(), origin.x, origin.y);
  return cr;
}

}  // namespace

void canvas::polyline(std::span<const point> points, const pen& p) {
  if (points.size() < 2 || clip_.empty()) return;
  if (p.width <= 1) {
    for (size_t i = 1; i < points.size(); ++i)
      walk_line(points[i - 1].x + origin_.x, points[i - 1].y + origin_.y, points[i].x + origin_.x,
                points[i].y + origin_.y, [this, &p](int32_t x, int32_t y) { plot(x, y, p.c); });
    return;
  }
  // Wide pens: round ends and joins centred on the pixel centres of the points.
  surface_ptr surface;
  cairo_ptr cr = open_cairo(pixels_.data(), width_, height_, origin_, clip_, surface);
  cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr.get(), p.width);
  cairo_set_line_cap(cr.get(), CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr.get(), CAIRO_LINE_JOIN_ROUND);
  set_source(cr.get(), p.c);
  cairo_move_to(cr.get(), points[0].x + 0.5, points[0].y + 0.5);
  for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr.get(), points[i].x + 0.5, points[i].y + 0.5);
  cairo_stroke(cr.get());
  cairo_surface_flush(surface.get());
}

void canvas::line(point from, point to, const pen& p) {
  const point both[] = {from, to};
  polyline(both, p);
}

void canvas::polygon(std::span<const point> points, const pen& p, colour fill) {
  if (points.size() < 2 || clip_.empty()) return;
  {
    surface_ptr surface;
    cairo_ptr cr = open_cairo(pixels_.data(), width_, height_, origin_, clip_, surface);
    cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_EVEN_ODD);
    set_source(cr.get(), fill);
    cairo_move_to(cr.get(), points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr.get(), points[i].x, points[i].y);
    cairo_close_path(cr.get());
    cairo_fill(cr.get());
    cairo_surface_flush(surface.get());
  }
  std::vector<point> closed(points.begin(), points.end());
  closed.push_back(points[0]);
  polyline(closed, p);
}

void canvas::text_out(int32_t x, int32_t y, std::string_view text) {
  if (text.empty() || clip_.empty()) return;
  {
    // Text that cannot reach the clip draws nothing: skip the font work, which a repaint of a
    // small area would pay for every label under the area's parents. The bounds are generous:
    // no glyph of a byte reaches two ems from where it stands.
    const int64_t em = std::max<int64_t>(std::abs(font_.height), 1);
    const int64_t reach = (static_cast<int64_t>(text.size()) + 1) * 2 * em;
    const int64_t bx = int64_t{x} + origin_.x, by = int64_t{y} + origin_.y;
    const uint32_t horizontal = text_align_ & align_centre;
    const int64_t from = horizontal == align_left ? bx - 2 * em : bx - reach;
    const int64_t to = horizontal == align_right ? bx + 2 * em : bx + reach;
    if (to <= clip_.left || from >= clip_.right || by + 3 * em <= clip_.top || by - 3 * em >= clip_.bottom) return;
  }
  surface_ptr surface;
  cairo_ptr cr = open_cairo(pixels_.data(), width_, height_, origin_, clip_, surface);
  select_font(cr.get(), font_);
  const text_box box = measure(font_, text);
  const int32_t w = static_cast<int32_t>(std::lround(box.advance));
  const int32_t ascent = static_cast<int32_t>(std::lround(box.ascent));
  const int32_t h = static_cast<int32_t>(std::lround(box.ascent + box.descent));
  const uint32_t horizontal = text_align_ & align_centre, vertical = text_align_ & align_baseline;
  const int32_t left = horizontal == align_centre ? x - w / 2 : horizontal == align_right ? x - w : x;
  const int32_t baseline = vertical == align_baseline ? y
                           : vertical == align_bottom ? y - (h - ascent)
                                                      : y + ascent;
  if (opaque_background_) {
    cairo_surface_flush(surface.get());
    fill_rect({left, baseline - ascent, left + w, baseline - ascent + h}, background_colour_);
    cairo_surface_mark_dirty(surface.get());
  }
  set_source(cr.get(), text_colour_);
  cairo_move_to(cr.get(), left, baseline);
  const std::string s(text);
  cairo_show_text(cr.get(), s.c_str());
  cairo_surface_flush(surface.get());
  if (font_.underline) {
    const int32_t thickness = std::max(1, std::abs(font_.height) / 14);
    const int32_t under = baseline + std::max(1, static_cast<int32_t>(std::lround(box.descent / 2)));
    fill_rect({left, under, left + w, under + thickness}, text_colour_);
  }
}

}  // namespace ui

// The drawing and font libraries, opened at the first drawing or font list (system_library.h).
RV_SYSTEM_FUNCTION(cairo, void, cairo_clip, (cairo_t * cr), (cr))
RV_SYSTEM_FUNCTION(cairo, void, cairo_close_path, (cairo_t * cr), (cr))
RV_SYSTEM_FUNCTION(cairo, cairo_t*, cairo_create, (cairo_surface_t * target), (target))
RV_SYSTEM_FUNCTION(cairo, void, cairo_destroy, (cairo_t * cr), (cr))
RV_SYSTEM_FUNCTION(cairo, void, cairo_fill, (cairo_t * cr), (cr))
RV_SYSTEM_FUNCTION(cairo, void, cairo_font_extents, (cairo_t * cr, cairo_font_extents_t* extents), (cr, extents))
RV_SYSTEM_FUNCTION(cairo, cairo_font_options_t*, cairo_font_options_create, (), ())
RV_SYSTEM_FUNCTION(cairo, void, cairo_font_options_destroy, (cairo_font_options_t * options), (options))
RV_SYSTEM_FUNCTION(cairo, void, cairo_font_options_set_antialias,
                   (cairo_font_options_t * options, cairo_antialias_t antialias), (options, antialias))
RV_SYSTEM_FUNCTION(cairo, void, cairo_font_options_set_hint_metrics,
                   (cairo_font_options_t * options, cairo_hint_metrics_t hint_metrics), (options, hint_metrics))
RV_SYSTEM_FUNCTION(cairo, cairo_surface_t*, cairo_image_surface_create,
                   (cairo_format_t format, int width, int height), (format, width, height))
RV_SYSTEM_FUNCTION(cairo, cairo_surface_t*, cairo_image_surface_create_for_data,
                   (unsigned char* data, cairo_format_t format, int width, int height, int stride),
                   (data, format, width, height, stride))
RV_SYSTEM_FUNCTION(cairo, void, cairo_line_to, (cairo_t * cr, double x, double y), (cr, x, y))
RV_SYSTEM_FUNCTION(cairo, void, cairo_move_to, (cairo_t * cr, double x, double y), (cr, x, y))
RV_SYSTEM_FUNCTION(cairo, void, cairo_rectangle, (cairo_t * cr, double x, double y, double width, double height),
                   (cr, x, y, width, height))
RV_SYSTEM_FUNCTION(cairo, void, cairo_select_font_face,
                   (cairo_t * cr, const char* family, cairo_font_slant_t slant, cairo_font_weight_t weight),
                   (cr, family, slant, weight))
RV_SYSTEM_FUNCTION(cairo, void, cairo_set_antialias, (cairo_t * cr, cairo_antialias_t antialias), (cr, antialias))
RV_SYSTEM_FUNCTION(cairo, void, cairo_set_fill_rule, (cairo_t * cr, cairo_fill_rule_t fill_rule), (cr, fill_rule))
RV_SYSTEM_FUNCTION(cairo, void, cairo_set_font_options, (cairo_t * cr, const cairo_font_options_t* options),
                   (cr, options))
RV_SYSTEM_FUNCTION(cairo, void, cairo_set_font_size, (cairo_t * cr, double size), (cr, size))
RV_SYSTEM_FUNCTION(cairo, void, cairo_set_line_cap, (cairo_t * cr, cairo_line_cap_t line_cap), (cr, line_cap))
RV_SYSTEM_FUNCTION(cairo, void, cairo_set_line_join, (cairo_t * cr, cairo_line_join_t line_join), (cr, line_join))
RV_SYSTEM_FUNCTION(cairo, void, cairo_set_line_width, (cairo_t * cr, double width), (cr, width))
RV_SYSTEM_FUNCTION(cairo, void, cairo_set_source_rgb, (cairo_t * cr, double red, double green, double blue),
                   (cr, red, green, blue))
RV_SYSTEM_FUNCTION(cairo, void, cairo_show_text, (cairo_t * cr, const char* utf8), (cr, utf8))
RV_SYSTEM_FUNCTION(cairo, void, cairo_stroke, (cairo_t * cr), (cr))
RV_SYSTEM_FUNCTION(cairo, void, cairo_surface_destroy, (cairo_surface_t * surface), (surface))
RV_SYSTEM_FUNCTION(cairo, void, cairo_surface_flush, (cairo_surface_t * surface), (surface))
RV_SYSTEM_FUNCTION(cairo, void, cairo_surface_mark_dirty, (cairo_surface_t * surface), (surface))
RV_SYSTEM_FUNCTION(cairo, void, cairo_text_extents,
                   (cairo_t * cr, const char* utf8, cairo_text_extents_t* extents), (cr, utf8, extents))
RV_SYSTEM_FUNCTION(cairo, void, cairo_translate, (cairo_t * cr, double tx, double ty), (cr, tx, ty))
RV_SYSTEM_FUNCTION(fontconfig, void, FcConfigDestroy, (FcConfig * config), (config))
RV_SYSTEM_FUNCTION(fontconfig, FcBool, FcConfigSubstitute, (FcConfig * config, FcPattern* p, FcMatchKind kind),
                   (config, p, kind))
RV_SYSTEM_FUNCTION(fontconfig, void, FcDefaultSubstitute, (FcPattern * pattern), (pattern))
RV_SYSTEM_FUNCTION(fontconfig, FcFontSet*, FcFontList, (FcConfig * config, FcPattern* p, FcObjectSet* os),
                   (config, p, os))
RV_SYSTEM_FUNCTION(fontconfig, FcPattern*, FcFontMatch, (FcConfig * config, FcPattern* p, FcResult* result),
                   (config, p, result))
RV_SYSTEM_FUNCTION(fontconfig, void, FcFontSetDestroy, (FcFontSet * s), (s))
RV_SYSTEM_FUNCTION(fontconfig, FcConfig*, FcInitLoadConfigAndFonts, (), ())
RV_SYSTEM_FUNCTION(fontconfig, FcObjectSet*, FcObjectSetCreate, (), ())
RV_SYSTEM_FUNCTION(fontconfig, FcBool, FcObjectSetAdd, (FcObjectSet * os, const char* object), (os, object))
RV_SYSTEM_FUNCTION(fontconfig, void, FcObjectSetDestroy, (FcObjectSet * os), (os))
RV_SYSTEM_FUNCTION(fontconfig, FcBool, FcPatternAddString, (FcPattern * p, const char* object, const FcChar8* s),
                   (p, object, s))
RV_SYSTEM_FUNCTION(fontconfig, FcPattern*, FcPatternCreate, (), ())
RV_SYSTEM_FUNCTION(fontconfig, void, FcPatternDestroy, (FcPattern * p), (p))
RV_SYSTEM_FUNCTION(fontconfig, FcResult, FcPatternGetString,
                   (const FcPattern* p, const char* object, int n, FcChar8** s), (p, object, n, s))
