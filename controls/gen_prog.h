// The document of the debug module type "GenProg", the panel face of the genetic programmer: the
// two spectrograms its twin fills, a population of parameter sets on a 10 x 10 grid with their
// fitness, and the display settings. Only the control record is stored. Its container owns it.
// GUI: the spectrograms the twin measures must reach the stores through a hand-over.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "controls/self_drawing.h"

class Ctl_GenProg : public Ctl_SelfDrawing {
  RV_DECLARE_SERIAL(Ctl_GenProg)

 public:
  static constexpr int32_t kFrames = 100;
  static constexpr int32_t kBands = 256;
  static constexpr int32_t kPopulationSize = 100;
  static constexpr float kUntested = -10000.0f;
  enum DisplayMode : int32_t { kProgress = 0, kCurrentTest = 1, kOriginal = 2, kError = 3 };
  struct colour {
    uint8_t red, green, blue;
    friend bool operator==(const colour&, const colour&) = default;
  };

  Ctl_GenProg() : Ctl_GenProg(nullptr) {}
  explicit Ctl_GenProg(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // The store a frame and band of the capture (or the reference) lives in, frame by frame.
  float* CaptureStore() { return capture_.data(); }
  float* ReferenceStore() { return reference_.data(); }
  float GetFitness(int individual) const;
  int32_t GetCurrentIndividual() const { return current_individual_; }
  int32_t GetTestsDone() const { return tests_done_; }
  int32_t GetWindowColumn() const { return window_column_; }
  int32_t GetWindowRow() const { return window_row_; }
  float GetProgress() const { return progress_; }
  int32_t GetDisplayMode() const { return display_mode_; }
  int32_t GetSelectedBand() const { return selected_band_; }
  const std::array<colour, kPopulationSize>& GetPalette() const { return palette_; }

 private:
  std::vector<float> capture_;
  std::vector<float> reference_;
  std::array<float, kPopulationSize> fitness_;
  int32_t current_individual_ = 0;
  int32_t tests_done_ = 0;
  int32_t window_column_ = 0;
  int32_t window_row_ = 0;
  float progress_ = 0.0f;
  int32_t display_mode_ = kCurrentTest;
  int32_t selected_band_ = 128;
  std::array<colour, kPopulationSize> palette_{};
};
