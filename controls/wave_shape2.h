// The document side of "WaveShaper2": a transfer curve given as a formula in x (volts in, volts
// out), kept as a text per program. Its container owns it.
#pragma once

#include <memory>

#include "controls/wave_shape.h"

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
};
