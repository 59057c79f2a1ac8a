// The document of "Freq Analyser": the spectrum of its input as its twin computes it, in
// decibels, on a linear and on a logarithmic frequency axis. It keeps no value of its own; only
// the control record is stored. Its container owns it. The twin hands each frame over through
// its spectrum_frame, which the refresh it asks for copies into the arrays here.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "controls/self_drawing.h"

class Ctl_FreqAn : public Ctl_SelfDrawing {
  RV_DECLARE_SERIAL(Ctl_FreqAn)

 public:
  static constexpr size_t kLinearPoints = 1024;  // the display uses the first 512
  static constexpr size_t kLogPoints = 528;
  static constexpr int kShownLinearPoints = 512;
  static constexpr float kSilence = -100.0f;

  // A line of the frequency axis: its place and its label.
  struct axis_line {
    int x;
    std::string label;
  };

  Ctl_FreqAn() : Ctl_FreqAn(nullptr) {}
  explicit Ctl_FreqAn(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // GUI, after the twin asked for a display update: takes its new frame, then repaints.
  void Refresh() override;
  // Keeps the twin's sample rate, which the linear axis is labelled for.
  ug_base* CreateDspUnit() override;
  // The module's visuals and the face's host; the frame can be resized.
  void BuildVisuals(CVisualOb& frame) override;
  // The decibel grid, the frequency axis the "Frequency Scale" plug chooses, then the trace.
  void OnPaint(CVisualOb& host, ui::canvas& dc) override;
  owner_drawn_size GetDefaultSize() override { return {128, 50}; }

  // Where a level lies in a face h high: +5 dB at the top, -70 dB at the bottom, kept to 0 … 1000.
  static int DecibelsToY(float db, int h);
  // Five lines at a quarter of half the rate each, in whole kHz, for a face w wide.
  static std::vector<axis_line> LinearAxis(int sample_rate, int w);
  // Six lines, 40 Hz and every two octaves above, on an axis of 11 octaves up from 10 Hz.
  static std::vector<axis_line> LogAxis(int w);

  std::array<float, kLinearPoints>& LinearSpectrum() { return linear_; }
  std::array<float, kLogPoints>& LogSpectrum() { return log_; }
  // "0" on the "Frequency Scale" plug: the linear axis; any other text the logarithmic one.
  bool IsLinearScale() const;

 private:
  std::array<float, kLinearPoints> linear_;
  std::array<float, kLogPoints> log_;
  int sample_rate_ = 44100;
};
