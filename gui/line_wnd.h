// A wire of the structure view: the polyline of one CLine2 between its plugs' connection points,
// in the colour of its datatype (red in a feedback path), thicker while selected. The wire's
// CLine2 makes it; the root view owns it.
#pragma once

#include "gui/multi_line.h"

class CLine2;

class CLineWnd : public MultiLine {
 public:
  explicit CLineWnd(CLine2* wire);
  ~CLineWnd() override;

  // From the from-plug's position to the to-plug's (both in the root view's coordinates): straight
  // when the input lies more than 20 pixels right of the output, else doubling back with 10-pixel
  // stubs out of the output and into the input.
  void Route();

  void Paint(ui::canvas& dc) override;
  void Show() override;
  // Code 35 from the wire (a plug moved, the feedback mark changed) routes it again.
  void OnNotify(Notifier* source, int code, intptr_t data) override;
  CDocOb* GetDocOb() override;
  // The wire follows its plugs, never a dragged selection.
  void MoveSnapped(int dx, int dy) override {}

  static constexpr uint32_t kFeedbackColour = 0x0000FF;
  // The input must lie further right of the output than this for a straight wire.
  static constexpr int32_t kStraightGap = 20;
  static constexpr int32_t kStub = 10;

 protected:
  void OnDocObGone() override { wire_ = nullptr; }

 private:
  CLine2* wire_;
};
