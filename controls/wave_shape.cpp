/*
 * Keeps a transfer curve in two forms, a text in volts and eleven pixel points, and makes from it
 * the table handed to a ug_wave_shaper. A changed or loaded text goes through ParsePoints into
 * points_; a drag goes the other way, moving a point and storing them all as text through
 * FormatPoints. HandValueTo has FillCurveTable build one program's table from that program's text.
 * The mouse methods share dragged_, which is -1 outside a drag, so a move or release without a
 * press on a point does nothing.
 */
#include "controls/wave_shape.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "controls/editor_faces.h"
#include "engine/utilities.h"
#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(Ctl_WaveShape, 1)

namespace {
// A number of a stored text may be anything; the pixel keeps within the int32 range.
int32_t to_pixel(double value) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  constexpr double kLimit = std::numeric_limits<int32_t>::max();
  if (value >= kLimit) return std::numeric_limits<int32_t>::max();
  if (value <= -kLimit) return -std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}
}  // namespace

Ctl_WaveShape::Ctl_WaveShape(const Module_Info* type) : Ctl_SelfDrawing(type) {
  SetDatatype(kDatatypeText);
  // Inside a constructor this runs Ctl_WaveShape's own version, even while a derived object is
  // being built.
  OnValueChanged(true);
}

std::unique_ptr<CDocOb> Ctl_WaveShape::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_WaveShape>(type);
}

Ctl_WaveShape::point Ctl_WaveShape::ToPixels(double x_volts, double y_volts) {
  // (-5 V, -5 V) becomes pixel (0, 100), (0 V, 0 V) the middle (50, 50) and (5 V, 5 V) the corner
  // (100, 0).
  return {to_pixel((x_volts + 5.0) * 10.0), to_pixel((5.0 - y_volts) * 10.0)};
}

void Ctl_WaveShape::Serialize(CArchive& ar) {
  Ctl_SelfDrawing::Serialize(ar);
  if (ar.IsLoading()) ParsePoints();
}

void Ctl_WaveShape::OnValueChanged(bool push) {
  if (GetValueText(-1).empty()) {
    SetValueText(-1, kDefaultPoints);
    return;
  }
  // The points are read before the value is passed on, because FillCurveTable starts from points_
  // and would otherwise build on the previous ones.
  ParsePoints();
  CControl::OnValueChanged(push);
  RequestRepaint();
}

void Ctl_WaveShape::ParsePoints(std::string_view rest, std::array<point, kPointCount>& points) {
  for (int k = 0; k < kPointCount && !rest.empty(); ++k) {
    const size_t open = rest.find('(');
    const size_t comma = rest.find(',');
    const size_t close = rest.find(')');
    if (close == std::string_view::npos || close == 0) break;
    // A pair needs both its opening bracket and its comma.
    if (open == std::string_view::npos || comma == std::string_view::npos) break;
    // Both substrings run on to the end of the text, so string_to_float has to stop at the comma
    // or bracket behind its number.
    points[k] = ToPixels(string_to_float(rest.substr(open + 1)), string_to_float(rest.substr(comma + 1)));
    // In "(-5.0,-5.0)(-4.0,-4.0)" the first bracket closes at index 10, so 11 characters go and
    // the next round starts at the second pair.
    rest.remove_prefix(close + 1);
  }
}

void Ctl_WaveShape::HandValueTo(ug_control& twin, int program) {
  CControl::HandValueTo(twin, program);
  auto* shaper = dynamic_cast<ug_wave_shaper*>(&twin);
  if (!shaper || program < 0 || program >= GetSlotCount()) return;
  wave_shaper_curves::curve table{};
  FillCurveTable(table, program);
  shaper->curves().set(program, table);
}

void Ctl_WaveShape::FillCurveTable(wave_shaper_curves::curve& table, int program) {
  // Works on a copy, so that making another program's table leaves the points being shown and
  // dragged alone.
  std::array<point, kPointCount> points = points_;
  ParsePoints(GetValueText(program), points);
  table.fill(0.0f);
  // Entry n is for the pixel x n / 5.12. Points a stored text put out of order or off the drawing
  // only leave entries out; nothing is written outside the table.
  constexpr double kLastEntry = 512.0;
  double start = 0.0;
  for (int k = 1; k < kPointCount; ++k) {
    const double end = points[k].x * 5.12;
    const double y0 = points[k - 1].y;
    const double y1 = points[k].y;
    // With end at or before start the loop body never runs, so the division below cannot meet a
    // zero length.
    for (double n = std::max(start, 0.0); n < std::min(end, kLastEntry); ++n) {
      const double y = y0 + (n - start) / (end - start) * (y1 - y0);
      // This is volts over ten: y 0 (+5 V) gives 0.5, y 50 gives 0 and y 100 (-5 V) gives -0.5.
      table[static_cast<size_t>(n)] = static_cast<float>((50.0 - y) * 0.01);
    }
    // Keeps n whole and lets the next segment begin on the point itself: x 10 ends at 51.2, so
    // entry 51 is written again, now with exactly that point's y.
    start = std::trunc(end);
  }
  // The loop stops at entry 511, so the end of the curve is carried on by the slope of the last
  // two entries.
  table[512] = table[511] + (table[511] - table[510]);
  table[513] = table[512];
}

std::string Ctl_WaveShape::FormatPoints(const std::array<point, kPointCount>& points) {
  std::string text;
  // The "C" form whatever the locale: a decimal comma would split the pair.
  for (const point& p : points)
    text += '(' + float_to_string(p.x * 0.1 - 5.0, 1) + ',' + float_to_string(5.0 - p.y * 0.1, 1) + ')';
  return text;
}

void Ctl_WaveShape::StorePoints() { SetValueText(-1, FormatPoints(points_)); }

void Ctl_WaveShape::OnLButtonDown(CVisualOb& host, uint32_t key_flags, ui::point p) {
  dragged_ = -1;
  // Searched from the last point down, so where squares overlap the one OnPaint draws later is
  // taken. A point at 50 is hit from 47 to 52.
  for (int k = kPointCount - 1; k >= 0; --k) {
    const point& at = points_[k];
    if (p.x >= at.x - 3 && p.x < at.x + 3 && p.y >= at.y - 3 && p.y < at.y + 3) {
      dragged_ = k;
      break;
    }
  }
  if (dragged_ < 0) return;
  last_mouse_ = p;
  // The host hears one gesture on the curve, however many moves it takes.
  notify_edit_begun();
}

void Ctl_WaveShape::OnMouseMove(CVisualOb& host, uint32_t key_flags, ui::point p) {
  if (dragged_ < 0) return;
  point& at = points_[dragged_];
  // Summed in 64 bits, since a stored text can put a point near the int32 limits.
  const int64_t x = static_cast<int64_t>(at.x) + p.x - last_mouse_.x;
  const int64_t y = static_cast<int64_t>(at.y) + p.y - last_mouse_.y;
  // The end points move only up and down. An inner point stays a pixel clear of its neighbours:
  // between 40 and 60 it may go from 41 to 59. With neighbours at 40 and 41 the upper limit is
  // raised to 41, as std::clamp needs limits in order.
  if (dragged_ == 0) at.x = 0;
  else if (dragged_ == kPointCount - 1) at.x = kDrawingSize;
  else
    at.x = static_cast<int32_t>(std::clamp<int64_t>(
        x, int64_t{points_[dragged_ - 1].x} + 1,
        std::max<int64_t>(int64_t{points_[dragged_ + 1].x} - 1, int64_t{points_[dragged_ - 1].x} + 1)));
  at.y = static_cast<int32_t>(std::clamp<int64_t>(y, 0, kDrawingSize));
  // Movement lost at a limit is not made up later.
  last_mouse_ = {at.x, at.y};
  RequestRepaint();
  StorePoints();
}

void Ctl_WaveShape::OnLButtonUp(CVisualOb& host, uint32_t key_flags, ui::point p) {
  if (dragged_ < 0) return;
  RequestRepaint();
  // Cleared so that OnPaint drops the readout; the final text is still stored before the edit is
  // reported as ended.
  dragged_ = -1;
  StorePoints();
  notify_edit_ended();
}

void Ctl_WaveShape::DrawGrid(CVisualOb& host, double scale, ui::canvas& dc) {
  using namespace editor_faces;
  const ui::rect r = host.GetLocalRect();
  const int32_t w = r.width();
  const int32_t h = r.height();
  const int32_t cx = w / 2;
  const int32_t cy = h / 2;
  dc.line({0, cy}, {w, cy}, kGridPen);
  dc.line({cx, 0}, {cx, h}, kGridPen);
  dc.line({0, h}, {w, 0}, kGridPen);
  // The empty label is passed for the returned height, which centres the labels of the vertical
  // axis on their ticks.
  const int32_t font_height = text(host, dc, 0, 0, {}, ui::align_left);
  for (int volts = -5; volts <= 5; ++volts) {
    const auto x = static_cast<int32_t>(cx + volts * scale * w / 10.0);
    const auto y = static_cast<int32_t>(cy - volts * scale * h / 10.0);
    const int32_t half = volts == -5 || volts == 0 || volts == 5 ? 4 : 2;
    dc.line({x, cy - half}, {x, cy + half + 1}, kGridPen);
    dc.line({cx - half, y}, {cx + half + 1, y}, kGridPen);
    const std::string label = std::to_string(volts);
    // Odd volts up the vertical axis (none for -1), even ones along the horizontal.
    if (volts % 2 != 0 && volts != -1) text(host, dc, cx + 2, y - font_height / 2, label, ui::align_left);
    else if (volts % 2 == 0) text(host, dc, x, cy + 2, label, ui::align_centre | ui::align_top);
  }
}

void Ctl_WaveShape::OnPaint(CVisualOb& host, ui::canvas& dc) {
  using namespace editor_faces;
  // The points are drawn at their stored pixels, not scaled to the face, so they match this grid
  // only on a face of kDrawingSize each way.
  DrawGrid(host, 1.0, dc);
  std::array<ui::point, kPointCount> line;
  for (int k = 0; k < kPointCount; ++k) {
    // A stored text may put a point anywhere; it is drawn within the panel's coordinates.
    const auto cut = [](int32_t v) { return std::clamp(v, -kMaxPanelCoordinate, kMaxPanelCoordinate); };
    line[k] = {cut(points_[k].x), cut(points_[k].y)};
    point_square(dc, line[k], kCurvePen);
  }
  dc.polyline(line, kCurvePen);
  if (dragged_ < 0) return;
  const point& at = points_[dragged_];
  const std::string shown = float_to_string(at.x * 0.1 - 5.0, 1) + ',' + float_to_string(5.0 - at.y * 0.1, 1);
  text(host, dc, 0, 0, shown, ui::align_left | ui::align_top);
}
