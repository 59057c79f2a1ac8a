// The document of "Freq Analyser": the spectrum of its input as its twin computes it, in
// decibels, on a linear and on a logarithmic frequency axis. It keeps no value of its own; only
// the control record is stored. Its container owns it. The twin hands each frame over through
// its spectrum_frame, which the refresh it asks for copies into the arrays here.
#pragma once

#include <array>
#include <memory>

#include "controls/self_drawing.h"

class Ctl_FreqAn : public Ctl_SelfDrawing {
  RV_DECLARE_SERIAL(Ctl_FreqAn)

 public:
  static constexpr size_t kLinearPoints = 1024;  // the display uses the first 512
  static constexpr size_t kLogPoints = 528;
  static constexpr float kSilence = -100.0f;

  Ctl_FreqAn() : Ctl_FreqAn(nullptr) {}
  explicit Ctl_FreqAn(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // GUI, after the twin asked for a display update: takes its new frame, then repaints.
  void Refresh() override;

  std::array<float, kLinearPoints>& LinearSpectrum() { return linear_; }
  std::array<float, kLogPoints>& LogSpectrum() { return log_; }
  // "0" on the "Frequency Scale" plug: the linear axis; any other text the logarithmic one.
  bool IsLinearScale() const;

 private:
  std::array<float, kLinearPoints> linear_;
  std::array<float, kLogPoints> log_;
};
