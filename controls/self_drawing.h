// The base of the panel controls that draw their own face and take the mouse themselves (scope,
// console, curve editors and the like): wiring takes over nothing from the plug at the other end,
// and every display refresh asks the face to be painted again. Its container owns it.
#pragma once

#include "controls/control.h"

class Ctl_SelfDrawing : public CControl {
  RV_DECLARE_SERIAL(Ctl_SelfDrawing)

 public:
  Ctl_SelfDrawing() : Ctl_SelfDrawing(nullptr) {}
  explicit Ctl_SelfDrawing(const Module_Info* type) : CControl(type) {}

  // The control record; files of versions 46 to 52 follow it with two numbers no longer used.
  void Serialize(CArchive& ar) override;
  // The control keeps its own title, range and values whatever it is wired to.
  void OnLineConnected(CLine2* wire) override {}
  void DropSparePlug(CPlug2* plug) override {}
  // GUI, after the twin asked for a display update.
  void Refresh() override { RequestRepaint(); }

  void RequestRepaint() { CDocOb::NotifyAll(kNotifyRedraw, 0); }
};
