/*
 * Ties a trackbar to a parameter in both directions. Positions run from 0 to 100 against the
 * direction of the value, so reading and writing both subtract from 100.
 */
#include "gui/my_slider_ctrl.h"

#include "core/generic_parameter.h"

CMySliderCtrl::CMySliderCtrl() : CMyWndWidget(std::make_unique<ui::trackbar>()) {
  trackbar_ = static_cast<ui::trackbar*>(&GetControl());
  SetFlags(kVisualCentred, true);
  trackbar_->set_range(0, 100);
  trackbar_->set_tick_frequency(10);
  trackbar_->on_scroll = [this](int32_t position) {
    // Position 25 writes 0.75.
    if (generic_parameter* parameter = GetParameter()) parameter->set_normalized((100 - position) * 0.01f);
  };
  trackbar_->on_drag = [this](bool begun) {
    generic_parameter* parameter = GetParameter();
    if (!parameter) return;
    if (begun) parameter->notify_edit_begun();
    else parameter->notify_edit_ended();
  };
}

// A drag cut short by the hiding still ends its gesture, while this object is whole.
CMySliderCtrl::~CMySliderCtrl() { CMySliderCtrl::Hide(); }

void CMySliderCtrl::OnValueChanged() {
  // Adding 0.5 before the cast rounds to the nearest position: 0.333 gives 67.2 and so 67.
  if (generic_parameter* parameter = GetParameter())
    trackbar_->set_position(static_cast<int32_t>(100 - parameter->get_normalized() * 100 + 0.5f));
}
