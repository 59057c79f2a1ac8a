#include "controls/wave_shape.h"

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

void Ctl_WaveShape::ParsePoints() {
  const std::string text = GetValueText(-1);
  std::string_view rest = text;
  for (int k = 0; k < kPointCount && !rest.empty(); ++k) {
    const size_t open = rest.find('(');
    const size_t comma = rest.find(',');
    const size_t close = rest.find(')');
    if (close == std::string_view::npos || close == 0) break;
    // A pair needs both its opening bracket and its comma.
    if (open == std::string_view::npos || comma == std::string_view::npos) break;
    points_[k] = ToPixels(string_to_float(rest.substr(open + 1)), string_to_float(rest.substr(comma + 1)));
    rest.remove_prefix(close + 1);
  }
}
