// The document side of the debug module "Freq Response Test": a face that plots up to ten curves
// of 100 points from its data block. Its container owns it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "controls/self_drawing.h"

class Ctl_FreqResp : public Ctl_SelfDrawing {
  RV_DECLARE_SERIAL(Ctl_FreqResp)

 public:
  static constexpr int kPoints = 100;
  static constexpr int kValuesPerPoint = 12;
  static constexpr int kDrawnCurves = 10;  // the last two values of a point are not drawn
  using data_block = std::array<std::array<int32_t, kValuesPerPoint>, kPoints>;

  Ctl_FreqResp() : Ctl_FreqResp(nullptr) {}
  explicit Ctl_FreqResp(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // The self-drawing record; the data block is not stored.
  void Serialize(CArchive& ar) override { Ctl_SelfDrawing::Serialize(ar); }

  // The axes crossing at the centre, then each curve over the first 100 pixels, point j at x = j.
  void OnPaint(CVisualOb& host, ui::canvas& dc) override;

  // Value i of point j: the height of curve i at x = j above the bottom of the drawing.
  data_block& GetData() { return data_; }

 private:
  data_block data_{};
};
