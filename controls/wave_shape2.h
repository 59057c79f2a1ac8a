// The document side of "WaveShaper2": a transfer curve given as a formula in x (volts in, volts
// out), kept as a text per program. Its container owns it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "controls/wave_shape.h"
#include "core/evaluator.h"

class Ctl_WaveShape2 : public Ctl_WaveShape {
  RV_DECLARE_SERIAL(Ctl_WaveShape2)

 public:
  static constexpr const char* kDefaultFormula = "5 * sin(x/PI)";

  Ctl_WaveShape2() : Ctl_WaveShape2(nullptr) {}
  explicit Ctl_WaveShape2(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // The self-drawing record alone: a formula has no points.
  void Serialize(CArchive& ar) override { SerializeSelfDrawing(ar); }
  // An empty formula of the current program takes the default one; any other repaints and
  // reaches the widgets and the twin.
  void OnValueChanged(bool push) override;
  // The formula for inputs from -5 V to +5 V. A point where it cannot be evaluated, or gives no
  // finite number, is 0 V.
  void FillCurveTable(wave_shaper_curves::curve& table, int program) override;

  // The formula (cut to kMaxFormulaLength characters) at x volts; NaN when the evaluator reports
  // an error.
  double Evaluate(std::string_view formula, double x);

  // A resizable frame, the face and a text box for the formula under it.
  CVisualOb* CreateVisual(int view_type) override;
  void BuildVisuals(CVisualOb& frame) override;
  // The formula is edited in its text box only.
  void OnLButtonDown(CVisualOb& host, uint32_t key_flags, ui::point p) override {}
  void OnMouseMove(CVisualOb& host, uint32_t key_flags, ui::point p) override {}
  void OnLButtonUp(CVisualOb& host, uint32_t key_flags, ui::point p) override {}
  // The grid at 0.95 of the face and the formula plotted across it.
  void OnPaint(CVisualOb& host, ui::canvas& dc) override;

  static constexpr std::size_t kMaxFormulaLength = 199;

 private:
  Evaluator evaluator_;
  // The formula the last table was made from, and that table: most programs share one formula.
  std::string table_text_;
  wave_shaper_curves::curve table_{};
  bool table_made_ = false;
};
