/*
 * Presents one stored voltage as a slider, knob or button and converts between volts and a 0 to 1
 * position. The "Lo Value" and "Hi Value" plugs define that mapping and are read when needed, so
 * edits to them take effect without touching the stored value. Button appearances snap when the
 * value is read, through AsPlayed, not when set_normalized stores it. Data types other than double
 * fall back to the base class for positions, range and display text.
 */
#include "controls/slider.h"

#include <algorithm>
#include <cmath>

#include "core/plug.h"
#include "engine/utilities.h"
#include "gui/bmp_ctrl.h"
#include "gui/my_button.h"
#include "gui/my_edit.h"
#include "gui/my_slider_ctrl.h"

RV_IMPLEMENT_SERIAL(Ctl_Slider, 1)

Ctl_Slider::Ctl_Slider(const Module_Info* type) : CControl(type) { SetDatatype(kDatatypeDouble); }

std::unique_ptr<CDocOb> Ctl_Slider::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_Slider>(type);
}

void Ctl_Slider::UpgradeFromVersion(int32_t file_version) {
  CUG::UpgradeFromVersion(file_version);
  // Files of version 9 and older always come up as the platform slider; from version 10 the plug
  // keeps its own value.
  if (file_version < 10)
    if (CPlug2* appearance = FindPlug("Appearance")) appearance->SetValueText("0");
}

namespace {

struct skinned_face {
  const char* bitmap;
  bool latching;
};

// The skin-bitmap faces of appearances 1 to 9; none for 0 and 6, the platform slider and button.
const skinned_face* skinned_face_of(int appearance) {
  static constexpr skinned_face kFaces[] = {
      {"vslider_med", false}, {"hslider_med", false}, {"knob_med", false},  {"button", false},   {"button", true},
      {nullptr, false},       {"knob_sm", false},     {"button_sm", false}, {"button_sm", true},
  };
  // Checked before indexing, as the plug can hold any integer. The table starts at appearance 1,
  // so 5 reads entry 4, the latching button.
  if (appearance < 1 || appearance > 9) return nullptr;
  const skinned_face& face = kFaces[appearance - 1];
  return face.bitmap ? &face : nullptr;
}

}  // namespace

void Ctl_Slider::BuildVisuals(CVisualOb& frame) {
  CUG::BuildVisuals(frame);
  const int appearance = GetAppearance();
  CVisualOb* widget = nullptr;
  // An appearance outside 0 to 9 matches neither branch: the frame then gets no widget, only the
  // read-out if that is on.
  if (const skinned_face* face = skinned_face_of(appearance)) {
    auto* skinned = new CMyBmpCtrl(face->bitmap, std::make_unique<control_mapper_bmc_param>(this));
    skinned->SetLatching(face->latching);
    widget = skinned;
  } else if (appearance == 0 || appearance == 6) {
    // The cast gives both arms of the conditional one common type; the two widget classes would
    // not convert to each other.
    CMyWndWidget* platform = appearance == 0 ? static_cast<CMyWndWidget*>(new CMySliderCtrl) : new CMyButton;
    platform->SetParameter(this);
    widget = platform;
  }
  if (widget) {
    widget->SetTabIndex(1);
    frame.AddOwnedChild(widget, false);
  }
  const CPlug2* readout = FindPlug("Show Readout");
  // A missing plug counts as on.
  if (!readout || readout->GetValueText() == "1") {
    auto* edit = new CMyEdit(kDatatypeDouble, 5);
    edit->SetParameter(this);
    edit->SetTabIndex(2);
    frame.AddOwnedChild(edit, false);
  }
}

void Ctl_Slider::OnPlugValueChanged(CPlug2* plug) {
  CControl::OnPlugValueChanged(plug);
  const std::string name = plug->get_name();
  // Moving an end shifts the position of an unchanged value, so the widget has to be redrawn.
  if (name == "Lo Value" || name == "Hi Value") RefreshAppearance();
}

int Ctl_Slider::GetAppearance() const { return PlugInt("Appearance"); }

bool Ctl_Slider::IsButtonAppearance(int appearance) {
  return appearance == 4 || appearance == 5 || appearance == 6 || appearance == 8 || appearance == 9;
}

double Ctl_Slider::GetValueDouble(int program) { return AsPlayed(CControl::GetValueDouble(program)); }

Ctl_Slider::played_form Ctl_Slider::PlayedForm() const {
  // Other appearances skip the two plug reads, since their value passes through unchanged.
  if (!IsButtonAppearance(GetAppearance())) return {};
  return {true, PlugDouble("Lo Value"), PlugDouble("Hi Value")};
}

double Ctl_Slider::played_form::operator()(double v) const {
  if (!button) return v;
  // With Lo 0 and Hi 10, a stored 5 is 5 from both ends and gives 10, while 4.9 gives 0. Distances
  // are absolute, so Lo may lie above Hi. A NaN fails the comparison and gives Lo.
  return std::fabs(hi - v) <= std::fabs(lo - v) ? hi : lo;
}

void Ctl_Slider::HandValuesToTwin() {
  const played_form form = PlayedForm();
  // handing_ points at a local variable, so it must be cleared however this method is left, an
  // exception included; otherwise AsPlayed would follow a dangling pointer.
  struct handing_scope {
    const played_form*& at;
    ~handing_scope() { at = nullptr; }
  } scope{handing_};
  handing_ = &form;
  CControl::HandValuesToTwin();
}

std::pair<double, double> Ctl_Slider::GetValueRange() const {
  const auto [lowest, highest] = CControl::GetValueRange();
  if (get_datatype() != kDatatypeDouble || !FindPlug("Lo Value") || !FindPlug("Hi Value"))
    return {lowest, highest};
  const double lo = PlugDouble("Lo Value");
  const double hi = PlugDouble("Hi Value");
  // NaN has no place in an ordering, so it is caught before the clamping.
  if (std::isnan(lo) || std::isnan(hi)) return {lowest, highest};
  // The pair is not sorted: Lo 10 and Hi 0 give {10, 0} if the base range holds both, so callers
  // must not assume first <= second.
  return {clamp_value(lo, lowest, highest), clamp_value(hi, lowest, highest)};
}

void Ctl_Slider::SetRangeFromPlug(const std::array<double, 4>& range) {
  if (CPlug2* lo = FindPlug("Lo Value")) lo->SetValueText(float_to_string(range[3], 3));
  if (CPlug2* hi = FindPlug("Hi Value")) hi->SetValueText(float_to_string(range[2], 3));
}

float Ctl_Slider::get_normalized() const {
  if (get_datatype() != kDatatypeDouble) return generic_parameter::get_normalized();
  const double lo = PlugDouble("Lo Value");
  const double hi = PlugDouble("Hi Value");
  // Going through GetValueDouble means a button sits at exactly 0 or 1 when its ends differ.
  const double v = const_cast<Ctl_Slider*>(this)->GetValueDouble(-1);
  // A slider whose ends meet has no position between them.
  if (hi == lo) return 0.0f;
  // Reversed ends work too: Lo 10, Hi 0 and a value of 2.5 give -7.5 / -10 = 0.75. The clamp
  // covers a stored value outside the ends.
  return static_cast<float>(std::clamp((v - lo) / (hi - lo), 0.0, 1.0));
}

void Ctl_Slider::set_normalized(float normalized) {
  if (get_datatype() != kDatatypeDouble) {
    generic_parameter::set_normalized(normalized);
    return;
  }
  SetValueDouble(-1, ValueOfNormalized(normalized));
}

double Ctl_Slider::ValueOfNormalized(float normalized) const {
  const double lo = PlugDouble("Lo Value");
  const double hi = PlugDouble("Hi Value");
  return lo + (hi - lo) * normalized;
}

std::string Ctl_Slider::get_display_text_of(float normalized) const {
  if (get_datatype() != kDatatypeDouble) return CControl::get_display_text_of(normalized);
  // Snapped like the played value: a button with Lo 0 and Hi 10 shows 0 for a position of 0.3.
  return FormatValue(AsPlayed(ValueOfNormalized(normalized)));
}
