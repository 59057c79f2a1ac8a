// The base of the panel controls that draw their own face and take the mouse themselves (scope,
// console, curve editors and the like): the panel gives each a host window in its frame, wiring
// takes over nothing from the plug at the other end, and every display refresh asks the host to
// paint the face again. Its container owns it.
#pragma once

#include "controls/control.h"
#include "core/owner_drawn.h"

class Ctl_SelfDrawing : public CControl, public hasOwnerDrawn {
  RV_DECLARE_SERIAL(Ctl_SelfDrawing)

 public:
  Ctl_SelfDrawing() : Ctl_SelfDrawing(nullptr) {}
  explicit Ctl_SelfDrawing(const Module_Info* type) : CControl(type), hasOwnerDrawn(*static_cast<CDocOb*>(this)) {}

  // The control record; files of versions 46 to 52 follow it with two numbers no longer used.
  void Serialize(CArchive& ar) override;
  // The module's visuals, then the face's host window.
  void BuildVisuals(CVisualOb& frame) override;
  // The control keeps its own title, range and values whatever it is wired to.
  void OnLineConnected(CLine2* wire) override {}
  void DropSparePlug(CPlug2* plug) override {}
  // GUI, after the twin asked for a display update.
  void Refresh() override { RequestRepaint(); }

  // Code 28 to the watchers: the host paints the face again.
  void RequestRepaint() { CDocOb::NotifyAll(kNotifyRedraw, 0); }
};
