// The MIDI mapping parameter: one field of another parameter shown and edited through the
// standard widgets, and left doing nothing once that parameter is gone.
#include "gui/param_msg_map.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/utilities.h"
#include "gui/my_combobox.h"
#include "gui/my_edit.h"
#include "tests/gui/widget_fixture.h"

namespace param_msg_map_test {

namespace {

using gui_test::FieldParameter;

class MsgMap : public gui_test::WidgetFixture {
 protected:
  // A field of the target owned by the host, as a page owns it.
  ParamMsgMap* Field(generic_parameter* target, int kind) {
    auto* field = new ParamMsgMap(target, kind);
    host_->AddOwnedChild(field, false);
    return field;
  }

  FieldParameter target_{kDatatypeDouble};
};

TEST_F(MsgMap, EachKindExposesItsFieldOfTheTarget) {
  struct Case {
    int kind;
    int datatype;
    const char* comment;
    const char* text;
    bool editable;
  };
  target_.set_name("Cutoff");
  target_.controller = 7;
  for (const Case& c : {Case{ParamMsgMap::kName, kDatatypeText, "Parameter Name", "Cutoff", true},
                        Case{ParamMsgMap::kValue, kDatatypeText, "", "1", false},
                        Case{ParamMsgMap::kController, kDatatypeList, "Controller", "7", true},
                        Case{ParamMsgMap::kNrpn, kDatatypeList, "Non Registered Parameter Number", "-1", true}}) {
    ParamMsgMap field(&target_, c.kind);
    EXPECT_EQ(field.get_datatype(), c.datatype) << c.kind;
    EXPECT_EQ(field.get_comment(), c.comment) << c.kind;
    EXPECT_EQ(field.get_text(), c.text) << c.kind;
    EXPECT_EQ(field.is_editable(), c.editable) << c.kind;
    EXPECT_EQ(field.get_name(), "err");
    EXPECT_TRUE(field.HasFlags(kVisualOwned));
  }
  ParamMsgMap nrpn(&target_, ParamMsgMap::kNrpn);
  EXPECT_EQ(nrpn.get_min(), 0);
  EXPECT_EQ(nrpn.get_max(), 16383);
  nrpn.set_text("20000");  // the target's limits are the target's business
  EXPECT_EQ(target_.nrpn, 20000);
  ParamMsgMap name(&target_, ParamMsgMap::kName);
  name.set_text("Resonance");
  EXPECT_EQ(target_.get_name(), "Resonance");
  ParamMsgMap value(&target_, ParamMsgMap::kValue);
  value.set_text("9");
  EXPECT_EQ(target_.writes, 0);
}

TEST_F(MsgMap, ChoosingNoneInTheControllerListClearsTheTargetsController) {
  target_.controller = 7;
  auto* combo = dynamic_cast<CMyCombobox*>(PlaceDefault(*Field(&target_, ParamMsgMap::kController)));
  ASSERT_NE(combo, nullptr);
  ASSERT_GE(combo->List().items().size(), 100u);
  EXPECT_EQ(combo->List().items()[0], "<None>");
  EXPECT_EQ(combo->List().items()[8], controller_names()[7]);
  EXPECT_EQ(combo->List().selected(), 8);

  const ui::point origin = combo->GetCWnd()->screen_origin();
  Click({origin.x + 5, origin.y + 5});
  ASSERT_TRUE(combo->List().is_open());
  // The list opens with the chosen item in view: step up to the first.
  for (int i = 0; i < 8; ++i) Key(ui::keys::kUp);
  Key(ui::keys::kReturn);
  EXPECT_EQ(target_.controller, -1);
  // The target's change comes back to the widget through the field.
  target_.set_midi_controller_id(10);
  EXPECT_EQ(combo->List().selected(), 11);
}

TEST_F(MsgMap, ARenameElsewhereRefreshesAnOpenNameFieldAndADeletedTargetLeavesItEmpty) {
  auto target = std::make_unique<FieldParameter>(kDatatypeDouble);
  target->set_name("Cutoff");
  ParamMsgMap* field = Field(target.get(), ParamMsgMap::kName);
  auto* edit = dynamic_cast<CMyEdit*>(PlaceDefault(*field));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetWindowText(), "Cutoff");
  target->set_name("Q");
  target->NotifyAll(ParamMsgMap::kName, 0);
  EXPECT_EQ(edit->GetWindowText(), "Q");

  target.reset();
  EXPECT_EQ(field->GetTarget(), nullptr);
  EXPECT_EQ(edit->GetWindowText(), "");
  EXPECT_FALSE(field->is_editable());
  field->set_text("anything");  // changes nothing, and touches no dead target
  EXPECT_EQ(field->get_text(), "");
}

}  // namespace

}  // namespace param_msg_map_test
