// A parameter's default widget by its datatype, and the MIDI mapping parameter that shows one field
// of another parameter through those widgets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/group.h"
#include "gui/my_button.h"
#include "gui/my_combobox.h"
#include "gui/my_default_control.h"
#include "gui/my_edit.h"
#include "gui/my_text_label.h"
#include "tests/gui/widget_fixture.h"

namespace {

using gui_test::FieldParameter;

class DefaultControls : public gui_test::WidgetFixture {
 protected:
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
  ASSERT_TRUE(FollowsIt<CMyCombobox>(combo, list));
  EXPECT_EQ(combo->GetWidthChars(), 10);  // "Triangle=5" as written
  EXPECT_TRUE(combo->HasFlags(kVisualStretchWidth));

  FieldParameter range(kDatatypeList, "range 1,16");
  auto* group = dynamic_cast<CGroup*>(Make(range));
  ASSERT_NE(group, nullptr);
  const std::vector<CVisualOb*> pair = group->Children();
  ASSERT_EQ(pair.size(), 2u);
  ASSERT_TRUE(FollowsIt<CMyEdit>(pair[0], range));
  EXPECT_EQ(pair[0]->GetTabIndex(), 1);
  ASSERT_TRUE(FollowsIt<CMySpinButtonCtrl>(pair[1], range));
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

  FieldParameter fixed(kDatatypeDouble, "", false);
  EXPECT_TRUE(FollowsIt<CMyTextLabel>(Make(fixed), fixed));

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
  for (const Case& c : {Case{"A,B", 2}, Case{"Off,On", 3}, Case{"Low=4,Middle", 6},
                        Case{"A very long item indeed,B", 12}, Case{"", 2}}) {
    EXPECT_EQ(list_width_chars(c.spec), c.width) << c.spec;
  }
}

}  // namespace
