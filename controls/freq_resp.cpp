/*
 * Plots ten polylines of raw integer heights over a centred cross. Nothing is scaled to the face,
 * so a taller face shows a larger range and a wide one leaves its right part without curves.
 */
#include "controls/freq_resp.h"

#include <algorithm>

#include "gui/visual_ob.h"

RV_IMPLEMENT_SERIAL(Ctl_FreqResp, 1)

Ctl_FreqResp::Ctl_FreqResp(const Module_Info* type) : Ctl_SelfDrawing(type) { SetDatatype(kDatatypeList); }

std::unique_ptr<CDocOb> Ctl_FreqResp::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_FreqResp>(type);
}

void Ctl_FreqResp::OnPaint(CVisualOb& host, ui::canvas& dc) {
  const ui::rect area = host.GetLocalRect();
  const int w = area.width(), h = area.height();
  const ui::pen axes{ui::rgb(0, 100, 0), 1};
  dc.line({0, h / 2}, {w, h / 2}, axes);
  dc.line({w / 2, 0}, {w / 2, h}, axes);
  std::array<ui::point, kPoints> curve;
  for (int i = 0; i < kDrawnCurves; ++i) {
    // The subtraction runs in 64 bits because h minus a very negative 32-bit value would overflow
    // before the clamp could act.
    for (int j = 0; j < kPoints; ++j) {
      // Far off the face either way is as good as the edge of the coordinate range.
      const int64_t y = std::clamp<int64_t>(int64_t{h} - data_[static_cast<size_t>(j)][static_cast<size_t>(i)],
                                            -kMaxPanelCoordinate, kMaxPanelCoordinate);
      curve[static_cast<size_t>(j)] = {j, static_cast<int32_t>(y)};
    }
    dc.polyline(curve, {ui::rgb(0, 255, 0), 1});
  }
}
