/*
 * Gathers the points of a polyline, fits the object's rectangle around them, and paints and
 * hit-tests the segments between neighbours. SetStart and AddPoint only change the point list;
 * Show runs FitToPoints before the base class shows the object, so painting and hit testing find
 * points relative to the rectangle's corner.
 */
#include "gui/multi_line.h"

#include <algorithm>
#include <cmath>

#include "core/doc_ob.h"
#include "gui/skin_font.h"

MultiLine::MultiLine() { SetFlags(kVisualOwned, true); }

void MultiLine::SetStart(int32_t x, int32_t y) {
  points_.clear();
  points_.push_back({x, y});
}

void MultiLine::AddPoint(int32_t x, int32_t y) { points_.push_back({x, y}); }

void MultiLine::FitToPoints() {
  if (points_.empty()) return;
  int32_t left = points_.front().x, right = left;
  int32_t top = points_.front().y, bottom = top;
  for (const ui::point& p : points_) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  constexpr int32_t kMargin = 2;
  left -= kMargin;
  top -= kMargin;
  right += kMargin;
  bottom += kMargin;
  // Points and rectangle move by opposite amounts, so the line stays where it was. Points (10, 10)
  // and (50, 30) give left and top 8 and become (2, 2) and (42, 22); a second fit then finds 0 and
  // 0 and changes nothing.
  for (ui::point& p : points_) p = {p.x - left, p.y - top};
  const ui::rect own = GetRect();
  ui::rect placed{own.left + left, own.top + top, own.left + right, own.top + bottom};
  SetRect(placed);
}

void MultiLine::Paint(ui::canvas& dc) {
  if (points_.size() < 2) return;
  CDocOb* doc = GetDocOb();
  const int32_t width = doc && doc->GetSelectedFlag() ? width_ * 2 : width_;
  std::vector<ui::point> backwards(points_.rbegin(), points_.rend());
  dc.polyline(backwards, ui::pen{skin::colour_of(static_cast<int32_t>(colour_)), width});
}

bool MultiLine::NearSegment(ui::point p, ui::point a, ui::point b, int32_t width) {
  if (a.x == b.x && a.y == b.y) return false;
  const int32_t d = std::max(width / 2, 1);
  if (p.x < std::min(a.x, b.x) - d || p.x > std::max(a.x, b.x) + d || p.y < std::min(a.y, b.y) - d ||
      p.y > std::max(a.y, b.y) + d)
    return false;
  const double vx = p.x - a.x, vy = p.y - a.y;
  const double ux = b.x - a.x, uy = b.y - a.y;
  // The foot of the perpendicular from p, as a fraction of a-b. The equal-points test above keeps
  // the divisor from zero, and the box test keeps hits from running on past the ends.
  const double along = (vx * ux + vy * uy) / (ux * ux + uy * uy);
  return std::hypot(vx - ux * along, vy - uy * along) <= d;
}

bool MultiLine::HitTest(int x, int y) {
  if (!ui::contains(GetLocalRect(), {x, y})) return false;
  for (size_t i = 1; i < points_.size(); ++i)
    if (NearSegment({x, y}, points_[i - 1], points_[i], width_ + 2)) return true;
  return false;
}

void MultiLine::Show() {
  FitToPoints();
  CPaintObject::Show();
}
