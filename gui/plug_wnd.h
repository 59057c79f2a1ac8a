// A plug's label in its module's box of the structure view: the plug's name in the colour of its
// datatype, the plug's help as its tool tip, the point where its wires attach, and the start of a
// wiring drag in edit mode. Its plug makes it; the module box owns it.
#pragma once

#include "gui/my_text_label.h"

class CPlug2;

class CPlugWnd : public CMyTextLabel {
 public:
  explicit CPlugWnd(CPlug2* plug);
  ~CPlugWnd() override;

  CPlug2* GetPlug() const { return plug_; }
  // In the label's coordinates: one pixel outside it, on the right of an output and the left of
  // anything else, half way down.
  ui::point ConnectionPoint();
  // Tells the plug where its connection point lies in the root view, so that its wires follow.
  void UpdatePosition();

  void Show() override;
  // The plug's help, cut before its first full stop unless the text begins with one.
  std::string GetCaption() override;
  // From the plug: 8 forgets it, 36 brings a text colour. From the module box: 45 (the labels were
  // laid out) updates the position, 46 (the module's selection changed) redraws the plug's wires.
  void OnNotify(Notifier* source, int code, intptr_t data) override;
  // In edit mode only: the module is selected and a wiring drag begins in the root view.
  void HandleLButtonDown(uint32_t key_flags, int x, int y) override;

  static constexpr int kNotifyLaidOut = 45;
  static constexpr int kNotifyModuleSelection = 46;

 private:
  CPlug2* plug_;
};
