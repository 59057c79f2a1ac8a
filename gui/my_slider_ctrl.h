// The vertical trackbar widget: its position shows the parameter's normalised value, the top
// being 1, and moving it writes the value; a drag is one edit gesture of the parameter. Its parent
// owns it.
#pragma once

#include "gui/my_wnd_widget.h"

class CMySliderCtrl : public CMyWndWidget {
 public:
  CMySliderCtrl();
  ~CMySliderCtrl() override;

  void OnValueChanged() override;
  visual_size GetMinSize() override { return {30, 56}; }
  ui::trackbar& Trackbar() { return *trackbar_; }

 private:
  ui::trackbar* trackbar_;
};
