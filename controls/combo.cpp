/*
 * Turns a control into a chooser over the list of the plug it feeds, and builds the widgets that
 * show and change the choice. The list text is fetched afresh through get_list_spec, and both the
 * range given to the DSP twin and the items on the panel come from it. BuildVisuals picks a widget
 * tree by the appearance number and leaves the rotary ones to BuildRotary, which places its labels
 * and leaders by the angles and rows of rotary_geometry_of. The widgets are given the control
 * itself as a parameter, directly or through a mapper, rather than a value.
 */
#include "controls/combo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "core/iterators.h"
#include "core/plug.h"
#include "core/skin_font_info.h"
#include "core/skin_info.h"
#include "engine/utilities.h"
#include "gui/bmp_ctrl.h"
#include "gui/control_mapper.h"
#include "gui/group.h"
#include "gui/my_combobox.h"
#include "gui/my_text_label.h"
#include "gui/skin_font.h"
#include "modules/control/ug_combobox.h"

RV_IMPLEMENT_SERIAL(Ctl_Combo, 1)

Ctl_Combo::Ctl_Combo(const Module_Info* type) : CControl(type) { SetDatatype(kDatatypeList); }

std::unique_ptr<CDocOb> Ctl_Combo::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_Combo>(type);
}

// Follows the wire on each call, so nothing has to be reset when the wire moves. The result is
// never empty, so the case for an empty list in CControl::GetValueRange does not arise here.
std::string Ctl_Combo::get_list_spec() const {
  const CPlug2* choice = FindPlug("Choice");
  const CPlug2* fed = choice ? choice->GetConnectedPlug() : nullptr;
  std::string list = fed ? fed->get_list_spec() : std::string();
  return list.empty() ? "<none>" : list;
}

// CControl clamps loaded numbers to this range. During a read a stored 7 stays 7, where a list of
// 0 to 4 would make it 4.
std::pair<double, double> Ctl_Combo::GetValueRange() const {
  if (IsReading()) return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  return CControl::GetValueRange();
}

ug_base* Ctl_Combo::CreateDspUnit() {
  ug_base* made = CControl::CreateDspUnit();
  if (auto* twin = dynamic_cast<ug_combobox*>(made)) {
    int32_t lowest = 0;
    int32_t highest = 0;
    get_enum_range(get_list_spec(), lowest, highest);
    twin->set_list_range(static_cast<int16_t>(lowest), static_cast<int16_t>(highest));
  }
  return made;
}

void Ctl_Combo::OnPlugMessage(CPlug2* output, CPlug2* origin, int code) {
  if (code == kUpstreamListRequest) {
    // Every appearance but the drop-down list builds one widget per item.
    const CPlug2* appearance = FindPlug("Appearance");
    // A missing plug counts as the drop-down list, as in BuildVisuals. The pointer becomes a
    // CDocOb* before it becomes an integer, because with several base classes that address can
    // differ from this.
    if (appearance && appearance->GetValueText() != "0")
      NotifyContainer(kNotifyChildChanged, reinterpret_cast<intptr_t>(static_cast<CDocOb*>(this)));
    else notify_list_changed();
  } else if (code == kUpstreamValueChosen && origin) {
    // Parsed as a decimal number and stored for the current program. StoreValue stops at a value
    // equal to the stored one, so a repeated choice goes no further.
    set_text(origin->GetValueText());
  }
}

namespace {

constexpr int32_t kBlack = 0x000000;

struct list_item {
  int32_t value;
  std::string text;
};

// A list spec's range may run over billions of values: the widgets are made for the first ones.
constexpr std::size_t kMaxItemWidgets = 128;

std::vector<list_item> items_of(const std::string& list_spec) {
  std::vector<list_item> items;
  it_enum_list it(list_spec);
  for (it.First(); !it.IsDone() && items.size() < kMaxItemWidgets; it.Next())
    items.push_back({it.CurrentItem()->value, it.CurrentItem()->text});
  return items;
}

template <class Visual>
Visual* owned(Visual* visual) {
  visual->SetFlags(kVisualOwned, true);
  return visual;
}

void add_cell(CGroup& group, CVisualOb* child, int32_t row, int32_t column) {
  group.AddCell(owned(child), row, column);
}

// A button that moves the choice on by the step at each press, wrapping at the ends.
CMyBmpCtrl* step_button(generic_parameter* parameter, const char* bitmap, int step) {
  auto* button = new CMyBmpCtrl(bitmap, std::make_unique<control_mapper_bmc_enum>(parameter, step, std::string()));
  button->SetTabIndex(1);
  return button;
}

// A label of the current item's text.
CMyTextLabel* value_label(generic_parameter* parameter) {
  auto* label = new CMyTextLabel;
  label->SetFontCategory("selector_text");
  label->SetParameter(parameter);
  return label;
}

CMyTextLabel* item_label(const std::string& text, const char* category = nullptr) {
  auto* label = new CMyTextLabel(text);
  if (category) label->SetFontCategory(category);
  else label->SetTextColour(kBlack);
  return label;
}

// The leader from a rotary switch's pointer position to its item's label: a 1-pixel polyline in
// the font category's colour, placed at the bounding box of its points. Clicks pass through it.
class leader_line : public CPaintObject {
 public:
  // Needs at least one point, as front() seeds the box. Points (10, -3) and (30, 5) give a box at
  // (10, -3) of 21 by 9, the +1 counting the last pixel, and are kept as (0, 0) and (20, 8).
  leader_line(std::vector<ui::point> points, ui::colour colour) : colour_(colour) {
    SetFlags(kVisualHitThroughChildren, true);
    int32_t left = points.front().x, top = points.front().y, right = left, bottom = top;
    for (const ui::point& p : points) {
      left = std::min(left, p.x);
      top = std::min(top, p.y);
      right = std::max(right, p.x);
      bottom = std::max(bottom, p.y);
    }
    for (ui::point& p : points) p = {p.x - left, p.y - top};
    points_ = std::move(points);
    size_ = {right - left + 1, bottom - top + 1};
    SetRectTo({left, top, left + size_.cx, top + size_.cy});
  }
  visual_size GetMinSize() override { return size_; }
  void Paint(ui::canvas& dc) override {
    dc.polyline(points_, ui::pen{colour_, 1});
    // The last point too: a line leaves out its end point.
    const ui::point end = points_.back();
    dc.fill_rect({end.x, end.y, end.x + 1, end.y + 1}, colour_);
    CPaintObject::Paint(dc);
  }

 private:
  std::vector<ui::point> points_;
  ui::colour colour_;
  visual_size size_;
};

}  // namespace

// Tries one column and splits it when half its height passes 35 pixels. With 12-pixel rows, 5
// items give 24 and stay together, while 8 give 42 and become two columns of 4.
rotary_geometry rotary_geometry_of(int32_t count, double font_size) {
  rotary_geometry g;
  g.count = count;
  g.row_spacing = font_size;
  g.radius = 35.0;
  const double n = count;
  g.per_column = count;
  double s = font_size * (n - 1) / 2;
  if (s > 35.0) {
    g.two_columns = true;
    g.per_column = count / 2;
    s = font_size * (g.per_column - 1) / 2;
    // Leaves half a row beyond the last label's centre. For 20 items at 12 pixels s is 54 and the
    // radius 60, so d below is 120 / 10 = 12 and the rows keep the font size.
    if (35.0 - font_size < s) g.radius = s + font_size / 2;
  }
  const double p = g.per_column;
  // Spreads the rows when the circle has room: 5 items at 12 pixels get d = 70 / 5 = 14, and s
  // grows from 24 to 28. That s is radius * (p - 1) / p, below the radius, which keeps the asin in
  // its domain.
  const double d = 2 * g.radius / p;
  if (d > g.row_spacing) {
    g.row_spacing = d;
    s = d * (p - 1) / 2;
  }
  g.half_height = s;
  if (g.two_columns) {
    // 8 items step by 45 degrees from -67.5. An odd count leaves one item over, so the half turn
    // is divided by p + 1 to make room for it: 9 items step by 36 degrees from -54, and item 4
    // lands at 90, straight down.
    g.step = count == 2 * g.per_column ? std::numbers::pi / p : std::numbers::pi / (p + 1);
    g.start = -g.step * (p - 1) / 2;
  } else if (count > 1) {
    // The sine of the first angle is the first row's height over the radius. For 5 items with s =
    // 28 and radius 35, the start is about -0.927 and the step 0.464. A single item keeps 0 for
    // both.
    g.start = -std::asin(s / g.radius);
    g.step = 2 * std::asin(s / g.radius) / (n - 1);
  }
  return g;
}

void Ctl_Combo::BuildVisuals(CVisualOb& frame) {
  CUG::BuildVisuals(frame);
  const CPlug2* appearance = FindPlug("Appearance");
  // A number outside the enum reaches the default case, which adds no widget.
  const int32_t chosen = appearance ? read_decimal(appearance->GetValueText()) : 0;
  frame.SetFlags(kVisualResizable, true);
  generic_parameter* parameter = this;
  switch (chosen) {
    case kAppearanceComboBox: {
      auto* list = new CMyCombobox;
      list->SetParameter(parameter);
      frame.AddOwnedChild(list, false);
      return;
    }
    case kAppearanceLedStack:
    case kAppearanceLabeledLedStack:
    case kAppearanceButtonStack: {
      const bool buttons = chosen == kAppearanceButtonStack;
      auto* stack = new CGroup;
      int32_t row = 0;
      for (const list_item& item : items_of(get_list_spec())) {
        // Bound by the item's value, not its row, so a list need not start at 0.
        auto* face = new CMyBmpCtrl(buttons ? "button_sm" : "led", std::make_unique<control_mapper_bmc_enum>(
                                                                       parameter, 0, int_to_string(item.value)));
        // An LED only shows the choice; the step button makes it.
        if (buttons) face->SetLatching(true);
        else face->SetFlags(kVisualReadOnly, true);
        face->SetTabIndex(item.value);
        add_cell(*stack, face, row, 0);
        if (chosen != kAppearanceLedStack) add_cell(*stack, item_label(item.text), row, 1);
        ++row;
      }
      if (buttons) {
        frame.AddOwnedChild(stack, false);
        return;
      }
      auto* outer = new CGroup;
      add_cell(*outer, step_button(parameter, "button_sm", 1), 0, 0);
      add_cell(*outer, stack, 0, 1);
      frame.AddOwnedChild(outer, false);
      return;
    }
    case kAppearanceSelector: {
      auto* group = new CGroup;
      add_cell(*group, step_button(parameter, "button_sm", 1), 0, 0);
      add_cell(*group, value_label(parameter), 0, 1);
      frame.AddOwnedChild(group, false);
      return;
    }
    case kAppearanceUpDownSelect: {
      auto* group = new CGroup;
      add_cell(*group, step_button(parameter, "arrow_left", -1), 0, 0);
      add_cell(*group, step_button(parameter, "arrow_right", 1), 0, 1);
      add_cell(*group, value_label(parameter), 0, 2);
      frame.AddOwnedChild(group, false);
      return;
    }
    case kAppearanceRotarySwitch:
    case kAppearanceRotaryNoText: BuildRotary(frame, chosen == kAppearanceRotarySwitch); return;
    default: return;
  }
}

void Ctl_Combo::BuildRotary(CVisualOb& frame, bool labelled) {
  int32_t lowest = 0;
  int32_t highest = 0;
  get_enum_range(get_list_spec(), lowest, highest);
  const SkinInfo* skin = frame.GetSkin();
  const SkinFontInfo& category = skin ? *skin->FindFontInfo("switch_label") : *SkinInfo::BuiltInFontInfo();
  // Counted in 64 bits, since the span of two int32 ends can overflow 32, and held between 1 and
  // 65536.
  const rotary_geometry g = rotary_geometry_of(
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{highest} - lowest + 1, 1, 1 << 16)), category.GetSize());
  auto* knob = new CMyBmpCtrl("switch_rotary", std::make_unique<control_mapper_bmc_enum>(
                                                   this, control_mapper_bmc_enum::kRangeMode, std::string()));
  knob->SetTabIndex(1);
  constexpr double kTurn = 2 * std::numbers::pi;
  // Both angles go over as fractions of a turn, first the start and then the whole sweep: about
  // -0.148 and 0.295 for 5 items at 12 pixels.
  knob->SetAnimation(static_cast<float>(g.start / kTurn), static_cast<float>(g.step * (g.count - 1) / kTurn));
  if (!labelled) {
    frame.AddOwnedChild(knob, false);
    return;
  }
  // The knob and the labels measure themselves in the frame's skin, so the group goes in first.
  auto* loose = new GroupLoose;
  frame.AddOwnedChild(loose, false);
  loose->AddOwnedChild(knob, false);
  const visual_size knob_size = knob->GetMinSize();
  // Puts the knob's centre at the group's origin, so positions on the circle can be used as they
  // are. Left and above are negative, and NormaliseOrigin is called once the rects are set.
  knob->SetRectTo({-knob_size.cx / 2, -knob_size.cy / 2, knob_size.cx / 2, knob_size.cy / 2});
  const double inner = 0.4 * knob_size.cx;
  const ui::colour leader_colour = skin::colour_of(category.GetColour());
  const double n = g.count;
  const double p = g.per_column;
  const double u = g.radius;
  int32_t k = 0;
  for (const list_item& item : items_of(get_list_spec())) {
    auto* label = item_label(item.text, "switch_label");
    loose->AddOwnedChild(label, false);
    const visual_size label_size = label->GetMinSize();
    // The right column runs down and the left one back up: with 8 items spaced 17.5, items 0 to 3
    // go from -26.25 to 26.25 and items 4 to 7 return.
    const double m = k < g.per_column || !g.two_columns ? g.row_spacing * (k - (p - 1) / 2)
                                                        : g.row_spacing * (n - 1 - k - (p - 1) / 2);
    // Past the circle (an odd list's extra item) the label sits on the axis.
    double x = std::fabs(m) >= u ? 0.0 : std::sqrt(u * u - m * m);
    if (g.two_columns && k > (n - 1) / 2) x = -x;
    const double a = g.start + k * g.step;
    double outer_x = u * std::cos(a);
    double outer_y = u * std::sin(a);
    const double inner_x = inner * std::cos(a);
    const double inner_y = inner * std::sin(a);
    // Angles and rows are spaced differently, so a straight leader can overshoot its label's row.
    // With 5 items at 12 pixels and a 40-pixel knob, item 1 aims at y -15.65 but its row is at
    // -14: the line is cut near (28, -14) and runs level to x 32. When this holds outer_y is not
    // 0, as inner_y would be 0 too and neither test could pass.
    const bool crosses = (outer_y < m - 0.8 && inner_y > m) || (outer_y > m + 0.8 && inner_y < m);
    if (crosses) {
      outer_x = outer_x * m / outer_y;
      outer_y = m;
    }
    std::vector<ui::point> points{{static_cast<int32_t>(inner_x), static_cast<int32_t>(inner_y)},
                                  {static_cast<int32_t>(outer_x), static_cast<int32_t>(outer_y)}};
    if (crosses && x != 0.0 && m != 0.0) points.push_back({static_cast<int32_t>(x), static_cast<int32_t>(m)});
    loose->AddOwnedChild(new leader_line(std::move(points), leader_colour), false);

    double left = 0.0;
    double top = m - label_size.cy / 2;
    // On the vertical axis the label is centred across it, above or below the circle. Elsewhere it
    // keeps 4 pixels from the circle and is centred on its row.
    if (x > -1.0 && x < 1.0) {
      left = x - label_size.cx / 2;
      top = m > 0 ? m + 4 - label_size.cy / 2 : m - label_size.cy;
    } else if (x >= 1.0) {
      left = x + 4;
    } else {
      left = x - (label_size.cx + 4);
    }
    const int32_t l = static_cast<int32_t>(left);
    const int32_t t = static_cast<int32_t>(top);
    label->SetRectTo({l, t, l + label_size.cx, t + label_size.cy});
    ++k;
  }
  loose->NormaliseOrigin();
}
