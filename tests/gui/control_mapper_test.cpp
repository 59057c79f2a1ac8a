// Control mappers: a list parameter seen as its range, one item or a step through it, and the
// program commands of a button, run when it is released.
#include "gui/control_mapper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/cug_with_patches.h"
#include "core/doc_ob.h"
#include "core/iterators.h"
#include "gui/bmp_ctrl.h"
#include "gui/paint_object.h"
#include "platform/ui/menu.h"
#include "tests/support/test_parameter.h"

namespace control_mapper_test {

namespace {

// A list parameter that tells its watchers of each new text, as the document's do.
class ListParameter : public TestParameter {
 public:
  ListParameter(std::string name, std::string list, std::string text)
      : TestParameter(std::move(name), kDatatypeList, std::move(list), std::move(text)) {}
  void set_text(const std::string& text) override {
    TestParameter::set_text(text);
    notify_value_changed();
  }
};

TEST(EnumMapper, TheRangeModeGivesThePositionOfTheValueWithinTheList) {
  const struct {
    const char* list;
    const char* text;
    float expected;
  } cases[] = {
      {"range 0,10", "5", 0.5f},
      {"Off,On", "1", 1.0f},
      {"A=4,B=6,C=8", "6", 0.5f},
      {"Only", "0", 0.0f},  // one value: no range to be in
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    ListParameter parameter("Choice", c.list, c.text);
    control_mapper_bmc_enum mapper(&parameter, control_mapper_bmc_enum::kRangeMode, "");
    EXPECT_FLOAT_EQ(mapper.get_value(), c.expected);
  }
}

TEST(EnumMapper, TheStepModeWrapsAtTheEndsOfTheListAndOnlyStepsOnThePress) {
  const struct {
    int step;
    const char* from;
    const char* expected;
  } cases[] = {{1, "3", "0"}, {-1, "0", "3"}, {1, "1", "2"}, {-1, "2", "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    ListParameter parameter("Choice", "A,B,C,D", c.from);
    control_mapper_bmc_enum mapper(&parameter, c.step, "");
    mapper.set_value(0.0f);  // a release changes nothing
    EXPECT_EQ(parameter.get_text(), c.from);
    mapper.set_value(1.0f);
    EXPECT_EQ(parameter.get_text(), c.expected);
  }
}

TEST(EnumMapper, WithNoParameterLeftItAnswersZeroAndSetsNothing) {
  auto parameter = std::make_unique<ListParameter>("Choice", "A,B", "1");
  control_mapper_bmc_enum mapper(parameter.get(), control_mapper_bmc_enum::kRangeMode, "");
  parameter.reset();
  EXPECT_EQ(mapper.get_value(), 0.0f);
  mapper.set_value(1.0f);  // ASan catches a use of the dead parameter
}

// A module whose parameter "Program" is a plain field, recording the commands it is sent.
class ProgramHolder : public CDocOb {
 public:
  ProgramHolder() { program_.per_program = false; }
  std::unique_ptr<ParameterIterator> NewParameterIterator() override {
    return std::make_unique<SingleIterator>(&program_);
  }
  void OnCommand(int view_type, int command_id) override { commands.push_back({view_type, command_id}); }

  // "Program" from 0 to 127.
  class ProgramParameter : public ListParameter {
   public:
    ProgramParameter() : ListParameter("Program", "range 0,127", "0") {}
    int get_max() const override { return 127; }
  } program_;
  std::vector<std::pair<int, int>> commands;
};

TEST(MenuMapper, TheProgramStepsStopAtTheFirstAndLastProgram) {
  const struct {
    int kind;
    const char* from;
    const char* expected;
  } cases[] = {
      {control_mapper_bmc_menu::kNextProgram, "5", "6"},
      {control_mapper_bmc_menu::kNextProgram, "127", "127"},
      {control_mapper_bmc_menu::kPreviousProgram, "5", "4"},
      {control_mapper_bmc_menu::kPreviousProgram, "0", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    ProgramHolder holder;
    holder.program_.set_text(c.from);
    control_mapper_bmc_menu mapper(c.kind, &holder);
    mapper.set_value(1.0f);  // the press does nothing: the release acts
    EXPECT_EQ(holder.program_.get_text(), c.from);
    mapper.set_value(0.0f);
    EXPECT_EQ(holder.program_.get_text(), c.expected);
  }
}

TEST(MenuMapper, HelpAndTheProgramManagerAreCommandsToTheObject) {
  ProgramHolder holder;
  control_mapper_bmc_menu help(control_mapper_bmc_menu::kHelp, &holder);
  control_mapper_bmc_menu manager(control_mapper_bmc_menu::kProgramManager, &holder);
  help.set_value(0.0f);
  manager.set_value(0.0f);
  manager.on_command(kViewPanel, kCommandLoadBank);
  const std::vector<std::pair<int, int>> expected = {
      {kViewProperties, kCommandHelp}, {kViewPanel, kCommandProgramManager}, {kViewPanel, kCommandLoadBank}};
  EXPECT_EQ(holder.commands, expected);

  control_mapper_bmc_menu none(control_mapper_bmc_menu::kNextProgram, nullptr);
  none.set_value(0.0f);  // no object: nothing to do
  none.on_command(kViewPanel, kCommandLoadBank);
}

// A node that keeps the menus its children pop up, where the view window would track them.
class MenuCatcher : public CPaintObject {
 public:
  void TrackContextMenu(const ui::menu& menu, ui::point at, CWndOb*) override {
    shown.push_back(menu);
    shown_at.push_back(at);
  }
  std::vector<ui::menu> shown;
  std::vector<ui::point> shown_at;
};

class PlainNode : public CPaintObject {};

TEST(MenuMapper, TheProgramAndBankMenusPopUpAtTheirControlsAndTheChosenCommandReachesTheObject) {
  ProgramHolder holder;
  MenuCatcher panel;
  panel.SetRectTo({0, 0, 300, 200});
  auto programs = std::make_unique<CMyBmpCtrl>(
      "", std::make_unique<control_mapper_bmc_menu>(control_mapper_bmc_menu::kProgramMenu, &holder));
  programs->SetRectTo({10, 20, 30, 40});
  programs->SetParent(&panel);
  programs->GetMapper()->set_value(0.0f);
  ASSERT_EQ(panel.shown.size(), 1u);
  EXPECT_EQ(panel.shown[0].items().size(), 128u);  // "Program" runs from 0 to 127
  EXPECT_EQ(panel.shown_at[0], (ui::point{10, 20}));
  // The control is the menu's target; what is chosen goes to the object.
  ASSERT_EQ(programs->GetMenuTarget(), programs.get());
  programs->OnCommand(kCommandFirstProgram + 3, 0, 0);
  EXPECT_EQ(holder.commands.back().second, kCommandFirstProgram + 3);

  auto button = std::make_unique<PlainNode>();
  button->SetRectTo({40, 5, 90, 25});
  button->SetParent(&panel);
  control_mapper_bmc_menu bank(control_mapper_bmc_menu::kBankMenu, &holder);
  bank.SetOwner(button.get());
  bank.set_value(0.0f);
  ASSERT_EQ(panel.shown.size(), 2u);
  const std::vector<ui::menu_item>& items = panel.shown[1].items();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].text, "Load Bank");
  EXPECT_EQ(items[0].command, kCommandLoadBank);
  EXPECT_EQ(items[3].text, "Save Inst");
  EXPECT_EQ(items[3].command, kCommandSaveProgram);
  EXPECT_EQ(panel.shown_at[1], (ui::point{40, 5}));
  EXPECT_EQ(button->GetMenuTarget(), button.get());
}

}  // namespace

}  // namespace control_mapper_test
