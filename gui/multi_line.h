// A painted polyline of one pen width and colour that is hit near any of its segments. The view
// that shows it owns it; wires (gui/line_wnd.h) are the polylines of the structure view.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/paint_object.h"

class MultiLine : public CPaintObject {
 public:
  MultiLine();

  // Drops every point and starts again at (x, y), in the line's own coordinates.
  void SetStart(int32_t x, int32_t y);
  void AddPoint(int32_t x, int32_t y);
  // The rectangle becomes the points' bounding box, 2 pixels larger on every side (where a wide
  // pen still paints), and the points are kept relative to it.
  void FitToPoints();

  void SetColour(uint32_t colorref) { colour_ = colorref; }
  uint32_t GetColour() const { return colour_; }
  void SetWidth(int32_t width) { width_ = width; }
  int32_t GetWidth() const { return width_; }
  const std::vector<ui::point>& GetPoints() const { return points_; }

  // Behind every other object of the view.
  int GetLayer() override { return 0; }
  void Paint(ui::canvas& dc) override;
  // Near a segment, judged with the unselected width: a thick selected line is as easy to miss.
  bool HitTest(int x, int y) override;
  void Show() override;

  // Whether p lies within width / 2 (at least 1) of the segment a-b; a segment of no length is
  // never hit.
  static bool NearSegment(ui::point p, ui::point a, ui::point b, int32_t width);

 private:
  std::vector<ui::point> points_;
  uint32_t colour_ = 0;  // a Windows colour value (red in the lowest byte)
  int32_t width_ = 1;
};
