#include "controls/wave_shape2.h"

#include <cmath>
#include <limits>

RV_IMPLEMENT_SERIAL(Ctl_WaveShape2, 1)

Ctl_WaveShape2::Ctl_WaveShape2(const Module_Info* type) : Ctl_WaveShape(type) {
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
  if (!table_made_ || text != table_text_) {
    for (int i = 0; i <= 512; ++i) {
      const float value = static_cast<float>(Evaluate(text, (i / 512.0 - 0.5) * 10.0) * 0.1);
      table_[i] = std::isfinite(value) ? value : 0.0f;
    }
    table_[513] = table_[512];
    table_text_ = text;
    table_made_ = true;
  }
  table = table_;
}
