/*
 * Paints two signal traces over a volt grid. CreateDspUnit keeps a shared hold on the sweeps of
 * the unit just made and notes which inputs are wired. Refresh moves finished sweeps into this
 * object's own buffer, and OnPaint reads only that buffer, so painting needs nothing from the
 * twin.
 */
#include "controls/scope.h"

#include <cstdio>

#include "core/plug.h"
#include "gui/skin_font.h"
#include "gui/visual_ob.h"

RV_IMPLEMENT_SERIAL(Ctl_Scope, 1)

namespace {

constexpr ui::colour kGridColour = ui::rgb(0, 100, 0);
constexpr ui::colour kTraceAColour = ui::rgb(0, 255, 0);
constexpr ui::colour kTraceBColour = ui::rgb(250, 250, 0);
constexpr int kDrawnSamples = 100;  // the twin's last two samples of a sweep are not drawn

}  // namespace

Ctl_Scope::Ctl_Scope(const Module_Info* type) : Ctl_SelfDrawing(type) {
  SetDatatype(kDatatypeList);
  SetRect(kViewPanel, {0, 0, 100, 100});
  SetRect(kViewStructure, {0, 0, 100, 120});
}

std::unique_ptr<CDocOb> Ctl_Scope::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_Scope>(type);
}

bool Ctl_Scope::HasActiveWire(const char* plug_name) const {
  const CPlug2* plug = FindPlug(plug_name);
  return plug && plug->CountActiveLines() > 0;
}

ug_base* Ctl_Scope::CreateDspUnit() {
  ug_base* made = CControl::CreateDspUnit();
  auto* scope = dynamic_cast<ug_scope*>(made);
  // A unit of another type leaves this null, and Refresh then does nothing.
  from_twin_ = scope ? scope->sweeps() : nullptr;
  a_connected_ = HasActiveWire("Signal A");
  b_connected_ = HasActiveWire("Signal B");
  return made;
}

void Ctl_Scope::Refresh() {
  if (from_twin_ && from_twin_->take(sweeps_.data(), sweeps_.data() + kSweepLength)) RequestRepaint();
}

void Ctl_Scope::BuildVisuals(CVisualOb& frame) {
  Ctl_SelfDrawing::BuildVisuals(frame);
  frame.SetFlags(kVisualResizable, true);
}

int Ctl_Scope::VoltToY(double volts, int height) {
  // Y grows downwards, hence the minus. In a face 100 high the scale is 46.5, so +10 V lands at
  // 3.5, cut to 3, and -10 V at 96.
  return static_cast<int>(height / 2 - TraceScale(height) * volts / 10.0);
}

void Ctl_Scope::OnPaint(CVisualOb& host, ui::canvas& dc) {
  const ui::rect area = host.GetLocalRect();
  const int w = area.width(), h = area.height();
  const ui::pen grid{kGridColour, 1};
  dc.line({0, h / 2}, {w, h / 2}, grid);
  dc.line({w / 2, 0}, {w / 2, h}, grid);

  // A low face gets ticks at -10, -6, -2, 2, 6 and 10 only; of these just the two ends are
  // multiples of 5 and drawn long.
  const int step = h < 50 ? 4 : 1;
  for (int volts = -10; volts <= 10; volts += step) {
    const int y = VoltToY(volts, h);
    const int reach = volts % 5 == 0 ? 4 : 2;
    dc.line({w / 2 - reach, y}, {w / 2 + reach + 1, y}, grid);
  }
  if (h > 30) {
    skin::font_selector text(host.GetSkin(), dc, "tty", ui::align_left | ui::align_top);
    const int half_height = text.font().height / 2;
    for (int volts = -10; volts <= 10; volts += 5) {
      char label[16];
      std::snprintf(label, sizeof label, "%2.0f", static_cast<double>(volts));
      dc.text_out(w / 2 + 5, VoltToY(volts, h) - half_height, label);
    }
    text.restore();
  }

  const auto trace = [&](const float* sweep, ui::colour colour) {
    std::array<ui::point, kDrawnSamples> points;
    // Multiplying before the integer division keeps the spacing even: in a face 200 wide, sample
    // 99 lands at 198. A sample of 1.0 counts as 10 V.
    for (int j = 0; j < kDrawnSamples; ++j)
      points[static_cast<size_t>(j)] = {w * j / 100, VoltToY(10.0 * sweep[j], h)};
    dc.polyline(points, {colour, 1});
  };
  if (a_connected_) trace(sweeps_.data(), kTraceAColour);
  if (b_connected_) trace(sweeps_.data() + kSweepLength, kTraceBColour);
}
