// The document of the debug module type "GenProg", the panel face of the genetic programmer: the
// two spectrograms its twin fills, a population of parameter sets on a 10 x 10 grid with their
// fitness, and the display settings. Only the control record is stored. Its container owns it.
// GUI: the spectrograms the twin measures reach the stores through its hand-over.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "controls/self_drawing.h"
#include "gui/dialog_host.h"

class CUG;
class generic_parameter;
class genprog_spectrograms;
class gp_array;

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

  ~Ctl_GenProg() override;

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // Engine start: no twin without a synth wired to "Clone"; in mode "Program" a new population
  // for the clone's parameters.
  ug_base* CreateDspUnit() override;
  void ClearDspUnit() override;
  // GUI, after the twin asked for an update: takes the spectrograms, breeds once per finished
  // test and repaints.
  void Refresh() override;
  // Random genes for every parameter of the clone that has programs; individual 0 applied.
  void SetUpPopulation();
  // Scores the current individual, breeds the worst of a 3 x 3 window and re-arms the twin
  // with the next individual applied.
  void TestFinished();

  void OnPaint(CVisualOb& host, ui::canvas& dc) override;
  // Left of x 90 picks the band drawn as a curve; "<NEXT>" steps the display mode.
  void OnLButtonDown(CVisualOb& host, uint32_t key_flags, ui::point p) override;
  owner_drawn_size GetDefaultSize() override { return {128, 100}; }

  // The store a frame and band of the capture (or the reference) lives in, frame by frame.
  float* CaptureStore() { return capture_.data(); }
  float* ReferenceStore() { return reference_.data(); }
  float GetFitness(int individual) const;
  int32_t GetTestsDone() const { return tests_done_; }
  int32_t GetWindowColumn() const { return window_column_; }
  int32_t GetWindowRow() const { return window_row_; }
  int32_t GetDisplayMode() const { return display_mode_; }
  int32_t GetSelectedBand() const { return selected_band_; }
  const std::array<colour, kPopulationSize>& GetPalette() const { return palette_; }
  // The palette entry a fitness is drawn in.
  static int32_t PaletteIndex(float fitness);
  CUG* GetCloneModule() const { return clone_module_; }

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
  CUG* clone_module_ = nullptr;
  // Drops the genes when the module they were made for is gone or is no longer the clone.
  void ForgetGenesOfAnotherModule();

  std::vector<generic_parameter*> evolved_;
  std::vector<std::unique_ptr<gp_array>> genes_;
  // The module whose parameters the genes point into; null once it is destroyed.
  std::unique_ptr<doc_object_link> genes_module_;
  genprog_spectrograms* from_twin_ = nullptr;
  int32_t tests_seen_ = 0;
  uint32_t random_state_ = 1;

  // The runtime library's generator as the breeding draws it: 0 to 32767.
  int32_t Draw();
  void PaintSpectrogram(ui::canvas& dc, const std::vector<float>& store);
  void PaintError(ui::canvas& dc);
};
