// The document side of "WaveShaper": eleven points of a transfer curve from -5 V to +5 V, kept
// as a text per program ("(x,y)" pairs in volts) and as drawing points for the current program.
// Its container owns it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "controls/self_drawing.h"
#include "modules/control/ug_wave_shaper.h"

class Ctl_WaveShape : public Ctl_SelfDrawing {
  RV_DECLARE_SERIAL(Ctl_WaveShape)

 public:
  static constexpr int kPointCount = 11;
  // The straight line: every output equals its input.
  static constexpr const char* kDefaultPoints =
      "(-5.0,-5.0)(-4.0,-4.0)(-3.0,-3.0)(-2.0,-2.0)(-1.0,-1.0)(0.0,0.0)(1.0,1.0)(2.0,2.0)(3.0,3.0)(4.0,4.0)"
      "(5.0,5.0)";

  // A point of the 100 x 100 drawing: 10 pixels to the volt, y downwards.
  struct point {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const point&) const = default;
  };

  Ctl_WaveShape() : Ctl_WaveShape(nullptr) {}
  explicit Ctl_WaveShape(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // The self-drawing record; a read one sets the points from the current program's text.
  void Serialize(CArchive& ar) override;
  // An empty text of the current program takes the default curve; any other sets the points,
  // reaches the widgets and the twin, and repaints.
  void OnValueChanged(bool push) override;
  // The twin and its voice copies take the current program's curve again.
  void PushValueToDsp() override { PostToDspClones(1, 0); }
  // The twin gets the program's text and the curve made from it.
  void HandValueTo(ug_control& twin, int program) override;
  // The transfer curve of a program: its text read over the points as they stand, the points
  // joined by straight lines.
  virtual void FillCurveTable(wave_shaper_curves::curve& table, int program);

  // Reads the current program's text into the points.
  void ParsePoints() { ParsePoints(GetValueText(-1), points_); }
  // Pairs beyond the eleventh are ignored, and points the text does not give keep where they were.
  static void ParsePoints(std::string_view text, std::array<point, kPointCount>& points);
  const std::array<point, kPointCount>& GetPoints() const { return points_; }
  static point ToPixels(double x_volts, double y_volts);
  // The points as a value text, "(%3.1f,%3.1f)" in volts each.
  static std::string FormatPoints(const std::array<point, kPointCount>& points);

  // A press on a point's square drags it: each move sets the program's text, so the sound follows.
  void OnLButtonDown(CVisualOb& host, uint32_t key_flags, ui::point p) override;
  void OnMouseMove(CVisualOb& host, uint32_t key_flags, ui::point p) override;
  void OnLButtonUp(CVisualOb& host, uint32_t key_flags, ui::point p) override;
  void OnPaint(CVisualOb& host, ui::canvas& dc) override;
  // The axes, the diagonal, a tick a volt and a label every two, the volts at scale x the half
  // face from the middle; shared with the formula editor.
  static void DrawGrid(CVisualOb& host, double scale, ui::canvas& dc);
  int32_t GetDraggedPoint() const { return dragged_; }

  static constexpr int32_t kDrawingSize = 100;

 protected:
  // The formula editor reads its record without points.
  void SerializeSelfDrawing(CArchive& ar) { Ctl_SelfDrawing::Serialize(ar); }

 private:
  // Stores the points as the current program's text.
  void StorePoints();

  std::array<point, kPointCount> points_{};
  int32_t dragged_ = -1;
  ui::point last_mouse_{};
};
