/*
 * Makes the shaper's table from a formula in x instead of points, by overriding the FillCurveTable
 * that the inherited HandValueTo calls. Evaluate serves both the table and the plot and reports
 * failure as NaN, which each of them handles in its own way. The last table is kept with its
 * formula, while OnPaint evaluates the formula afresh for each column.
 */
#include "controls/wave_shape2.h"

#include <cmath>
#include <limits>
#include <vector>

#include "controls/editor_faces.h"
#include "gui/my_edit.h"

RV_IMPLEMENT_SERIAL(Ctl_WaveShape2, 1)

Ctl_WaveShape2::Ctl_WaveShape2(const Module_Info* type) : Ctl_WaveShape(type) {
  // The base constructor puts the default points text into an empty value; clearing it lets the
  // call below choose the default formula.
  FillAllPrograms("");
  OnValueChanged(true);
}

std::unique_ptr<CDocOb> Ctl_WaveShape2::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_WaveShape2>(type);
}

void Ctl_WaveShape2::OnValueChanged(bool push) {
  if (GetValueText(-1).empty()) {
    SetValueText(-1, kDefaultFormula);
    return;
  }
  RequestRepaint();
  // Bypasses Ctl_WaveShape's version, which would parse the formula as points.
  CControl::OnValueChanged(push);
}

double Ctl_WaveShape2::Evaluate(std::string_view formula, double x) {
  evaluator_.evaluator_set_variable("x", x);
  double result = 0.0;
  bool assigned = false;
  if (evaluator_.evaluator_evaluate(formula.substr(0, kMaxFormulaLength), result, assigned) != Evaluator::kOk)
    return std::numeric_limits<double>::quiet_NaN();
  return result;
}

void Ctl_WaveShape2::FillCurveTable(wave_shaper_curves::curve& table, int program) {
  const std::string text = GetValueText(program);
  // Without table_made_, an empty formula would match the initial table_text_ before any table was
  // made.
  if (!table_made_ || text != table_text_) {
    for (int i = 0; i <= 512; ++i) {
      // Entry 0 is -5 V, 256 is 0 V and 512 is +5 V; for the formula "x" entry 384 is 2.5 V,
      // stored as 0.25.
      const float value = static_cast<float>(Evaluate(text, (i / 512.0 - 0.5) * 10.0) * 0.1);
      table_[i] = std::isfinite(value) ? value : 0.0f;
    }
    table_[513] = table_[512];
    table_text_ = text;
    table_made_ = true;
  }
  table = table_;
}

CVisualOb* Ctl_WaveShape2::CreateVisual(int view_type) {
  return editor_faces::resizable_on_panel(Ctl_WaveShape::CreateVisual(view_type), view_type);
}

void Ctl_WaveShape2::BuildVisuals(CVisualOb& frame) {
  Ctl_WaveShape::BuildVisuals(frame);
  auto* edit = new CMyEdit(kDatatypeText, 10);
  edit->SetFlags(kVisualStretchWidth, true);
  edit->SetParameter(this);
  frame.AddOwnedChild(edit, false);
}

void Ctl_WaveShape2::OnPaint(CVisualOb& host, ui::canvas& dc) {
  DrawGrid(host, 0.95, dc);
  const ui::rect r = host.GetLocalRect();
  const int32_t w = r.width();
  const int32_t h = r.height();
  if (w <= 0) return;
  const std::string formula = GetValueText(-1);
  // A column where the formula gives no number breaks the line.
  std::vector<ui::point> run;
  const auto draw = [&] {
    if (run.size() > 1) dc.polyline(run, editor_faces::kCurvePen);
    run.clear();
  };
  for (int32_t i = 0; i < w; ++i) {
    // Inverts DrawGrid's scaling: at width 200, column 195 gives 5 V, where the grid has its last
    // tick.
    const double x = (i - w / 2) * 10.0 / (0.95 * w);
    const double y = h / 2 - Evaluate(formula, x) * 0.475 * h * 0.2 + 0.5;
    if (!std::isfinite(y)) {
      draw();
      continue;
    }
    // Limited before the cast, which is undefined for a double outside the int32 range.
    run.push_back({i, static_cast<int32_t>(std::clamp(y, -1.0e6, 1.0e6))});
  }
  // Draws the run that reached the right edge.
  draw();
}
