#include "controls/wave_shape.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "engine/utilities.h"
#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(Ctl_WaveShape, 1)

namespace {
// A number of a stored text may be anything; the pixel keeps within the int32 range.
int32_t to_pixel(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLimit = std::numeric_limits<int32_t>::max();
  if (value >= kLimit) return std::numeric_limits<int32_t>::max();
  if (value <= -kLimit) return -std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}
}  // namespace

Ctl_WaveShape::Ctl_WaveShape(const Module_Info* type) : Ctl_SelfDrawing(type) {
  SetDatatype(kDatatypeText);
  OnValueChanged(true);
}

std::unique_ptr<CDocOb> Ctl_WaveShape::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_WaveShape>(type);
}

Ctl_WaveShape::point Ctl_WaveShape::ToPixels(double x_volts, double y_volts) {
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
    points[k] = ToPixels(string_to_float(rest.substr(open + 1)), string_to_float(rest.substr(comma + 1)));
    rest.remove_prefix(close + 1);
  }
}

void Ctl_WaveShape::HandValueToTwin(int program) {
  CControl::HandValueToTwin(program);
  auto* twin = dynamic_cast<ug_wave_shaper*>(GetDspUnit());
  if (!twin || program < 0 || program >= GetSlotCount()) return;
  wave_shaper_curves::curve table{};
  FillCurveTable(table, program);
  twin->curves().set(program, table);
}

void Ctl_WaveShape::FillCurveTable(wave_shaper_curves::curve& table, int program) {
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
    for (double n = std::max(start, 0.0); n < std::min(end, kLastEntry); ++n) {
      const double y = y0 + (n - start) / (end - start) * (y1 - y0);
      table[static_cast<size_t>(n)] = static_cast<float>((50.0 - y) * 0.01);
    }
    start = std::trunc(end);
  }
  table[512] = table[511] + (table[511] - table[510]);
  table[513] = table[512];
}
