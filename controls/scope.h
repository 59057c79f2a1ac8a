// The document side of "Scope": an oscilloscope face on the panel. It owns the two sweeps its
// twin fills and remembers which inputs were wired when the twin was made. Its container owns it.
#pragma once

#include <array>
#include <memory>

#include "controls/self_drawing.h"
#include "modules/control/ug_scope.h"

class Ctl_Scope : public Ctl_SelfDrawing {
  RV_DECLARE_SERIAL(Ctl_Scope)

 public:
  static constexpr int kSweepLength = 104;  // the twin writes positions 0 … 101

  Ctl_Scope() : Ctl_Scope(nullptr) {}
  explicit Ctl_Scope(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  void Serialize(CArchive& ar) override { Ctl_SelfDrawing::Serialize(ar); }
  // Notes which of "Signal A" and "Signal B" carry an active wire; a wire made later shows from
  // the next engine start. The twin's sweeps come to this display.
  ug_base* CreateDspUnit() override;
  // GUI: the twin finished a sweep; it is copied in and drawn.
  void Refresh() override;
  // The module's visuals and the face's host; the frame can be resized.
  void BuildVisuals(CVisualOb& frame) override;
  // Grid, volt ticks and labels, then each wired input's trace.
  void OnPaint(CVisualOb& host, ui::canvas& dc) override;
  // The picture takes whatever size the window is given, down to this.
  owner_drawn_size GetDefaultSize() override { return {10, 10}; }

  // Pixels per 10 V in a face h high: plus and minus 10 V span 93 % of it.
  static double TraceScale(int h) { return h * 20.0 / 43.0; }
  // Where a voltage lies in a face h high.
  static int VoltToY(double volts, int h);

 private:
  bool HasActiveWire(const char* plug_name) const;

  bool a_connected_ = false;
  bool b_connected_ = false;
  // Sweep A, then sweep B.
  std::array<float, 2 * kSweepLength> sweeps_{};
  std::shared_ptr<scope_sweeps> from_twin_;
};
