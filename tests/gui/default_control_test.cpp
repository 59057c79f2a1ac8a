// A parameter's default widget by its datatype, and the MIDI mapping parameter that shows one field
// of another parameter through those widgets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/bmp_ctrl.h"
#include "gui/group.h"
#include "gui/my_button.h"
#include "gui/my_combobox.h"
#include "gui/my_default_control.h"
#include "gui/my_edit.h"
#include "gui/my_text_label.h"
#include "tests/gui/widget_fixture.h"

namespace default_control_test {

namespace {

using gui_test::FieldParameter;

class DefaultControls : public gui_test::WidgetFixture {
 protected:
  // Compares addresses, so a widget on another parameter with equal contents fails. A null visual
  // or a widget of another class gives false too.
  template <class Widget>
  static bool FollowsIt(CVisualOb* visual, generic_parameter& parameter) {
    auto* widget = dynamic_cast<Widget*>(visual);
    return widget && widget->GetParameter() == &parameter;
  }
  CVisualOb* Make(generic_parameter& parameter) { return PlaceDefault(parameter); }
};

TEST_F(DefaultControls, TheDatatypePicksTheWidget) {
  FieldParameter list(kDatatypeList, "Sine,Triangle=5,Saw");
  auto* combo = dynamic_cast<CMyCombobox*>(Make(list));
  // Also guards the lines below: a failed cast leaves combo null, for which FollowsIt gives false.
  ASSERT_TRUE(FollowsIt<CMyCombobox>(combo, list));
  EXPECT_EQ(combo->GetWidthChars(), 10);  // "Triangle=5" as written
  EXPECT_TRUE(combo->HasFlags(kVisualStretchWidth));

  FieldParameter range(kDatatypeList, "range 1,16");
  // The same datatype as above, but a "range" list has no items to name, so it gets an edit field
  // with a spin button instead of a combo box.
  auto* group = dynamic_cast<CGroup*>(Make(range));
  ASSERT_NE(group, nullptr);
  const std::vector<CVisualOb*> pair = group->Children();
  ASSERT_EQ(pair.size(), 2u);
  ASSERT_TRUE(FollowsIt<CMyEdit>(pair[0], range));
  EXPECT_EQ(pair[0]->GetTabIndex(), 1);
  ASSERT_TRUE(FollowsIt<CMySpinButtonCtrl>(pair[1], range));
  // The buddy ties the spin button to the edit field beside it.
  EXPECT_EQ(dynamic_cast<CMySpinButtonCtrl*>(pair[1])->GetBuddy(), pair[0]);

  for (int datatype : {kDatatypeText, kDatatypeDouble, kDatatypeAudio, kDatatypeFloat}) {
    FieldParameter value(datatype);
    EXPECT_TRUE(FollowsIt<CMyEdit>(Make(value), value)) << datatype;
  }

  FieldParameter file(kDatatypeText, "", true, true);
  auto* with_browse = dynamic_cast<CGroup*>(Make(file));
  ASSERT_NE(with_browse, nullptr);
  const std::vector<CVisualOb*> parts = with_browse->Children();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_TRUE(FollowsIt<CMyEdit>(parts[0], file));
  EXPECT_TRUE(FollowsIt<CMyBrowseButton>(parts[1], file));
  EXPECT_EQ(parts[1]->GetTabIndex(), 2);

  // The same datatype got an edit field above; the false passed here turns it into a label.
  FieldParameter fixed(kDatatypeDouble, "", false);
  EXPECT_TRUE(FollowsIt<CMyTextLabel>(Make(fixed), fixed));

  FieldParameter toggle(kDatatypeBool);
  auto* button = dynamic_cast<CMyBmpCtrl*>(Make(toggle));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetBitmapName(), "button_sm");
  EXPECT_TRUE(button->IsLatching());
  ASSERT_NE(button->GetMapper(), nullptr);
  // The button reaches its parameter through a mapper, so FollowsIt does not fit here.
  EXPECT_EQ(button->GetMapper()->edited_parameter(), &toggle);

  // A hosted plug-in's parameter: a small knob and its display text beside it.
  class Hosted : public FieldParameter {
   public:
    Hosted() : FieldParameter(kDatatypeNormalized) {}
    std::string get_display_text() const override { return "-6 dB"; }
  } hosted;
  auto* knob_and_text = dynamic_cast<CGroup*>(Make(hosted));
  ASSERT_NE(knob_and_text, nullptr);
  EXPECT_TRUE(knob_and_text->HasFlags(kVisualStretchWidth));
  const std::vector<CVisualOb*> knob_parts = knob_and_text->Children();
  // Only the first two parts are checked, so the group may hold more.
  ASSERT_GE(knob_parts.size(), 2u);
  auto* knob = dynamic_cast<CMyBmpCtrl*>(knob_parts[0]);
  ASSERT_NE(knob, nullptr);
  EXPECT_EQ(knob->GetBitmapName(), "knob_sm");
  EXPECT_EQ(knob->GetTabIndex(), 1);
  auto* readout = dynamic_cast<CMyTextLabel*>(knob_parts[1]);
  ASSERT_NE(readout, nullptr);
  // The label shows the display text and not the raw value.
  EXPECT_EQ(readout->GetText(), "-6 dB");

  // Some datatypes have no default widget. The answer is then null, which a caller has to expect,
  // as it does for a number beyond the known datatypes.
  FieldParameter midi(kDatatypeMidi);
  EXPECT_EQ(Make(midi), nullptr);
  FieldParameter beyond(8);
  EXPECT_EQ(Make(beyond), nullptr);
}

TEST(ListWidth, TheLongestItemAsWrittenBetweenTwoAndTwelveCharacters) {
  struct Case {
    const char* spec;
    int width;
  };
  // "Low=4" counts as 5 characters with its value, so "Middle" wins with 6. Single letters and the
  // empty list are raised to 2, and the long item is cut to 12.
  for (const Case& c : {Case{"A,B", 2}, Case{"Off,On", 3}, Case{"Low=4,Middle", 6},
                        Case{"A very long item indeed,B", 12}, Case{"", 2}}) {
    EXPECT_EQ(list_width_chars(c.spec), c.width) << c.spec;
  }
}

}  // namespace

}  // namespace default_control_test
