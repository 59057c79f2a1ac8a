// The base of the controls of this family that draw their own face (envelope editor, spectrum
// display, genetic programmer, keyboard, SoundFont player): the control record, then, in files of
// versions 46 to 52, two int32 that are read and dropped. A self-drawing control keeps its own
// title and values when it is wired, and refreshes its face (code 28) when its twin asks.
#pragma once

#include "controls/control.h"
#include "platform/classlib/archive.h"

class SelfDrawingBase : public CControl {
 public:
  using CControl::CControl;

  void Serialize(CArchive& ar) override {
    CControl::Serialize(ar);
    if (ar.IsLoading()) {
      const int32_t v = GetFileVersion();
      if (v >= 46 && v <= 52) {
        ar.ReadInt32();
        ar.ReadInt32();
      }
    }
  }
  void OnLineConnected(CLine2*) override {}
  void DropSparePlug(CPlug2*) override {}
  void Refresh() override { RequestRepaint(); }
  void RequestRepaint() { CDocOb::NotifyAll(kNotifyRedraw, 0); }
};
