/*
 * Checks that a parameter tied to a setter and getter of its owner passes text both ways and
 * reports the right type, list and range. Half of the tests look up parameters by name in a
 * container, module or control and compare them with that object's own state; the others build a
 * parameter directly over a small struct. Values are written from both sides, so a parameter that
 * kept its own copy would be caught. Watchers are counted to tell whether the owner or the
 * parameter sends the notification, and are removed again because the watched parameter outlives
 * them.
 */
#include "core/bound_parameters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/control.h"
#include "core/container.h"
#include "core/iterators.h"
#include "tests/core/doc_model_fixture.h"

namespace bound_parameters_test {

namespace {

class ValueRecorder : public Notifiable {
 public:
  void OnNotify(Notifier*, int code, intptr_t) override {
    if (code == kNotifyValueChanged) ++changes;
  }
  int changes = 0;
};

// The names of a module's parameters in walking order.
std::vector<std::string> parameter_names(CUG& module) {
  std::vector<std::string> names;
  std::unique_ptr<ParameterIterator> it = module.NewParameterIterator();
  for (it->First(); !it->IsDone(); it->Next()) names.push_back(it->CurrentItem()->get_name());
  return names;
}

// Values the bound parameters reach through members of a second base, as a mixed-in class's are.
struct Padding {
  // The virtual destructor and the array give this base a size, so in Owner the Values part does
  // not start at the object's own address. A binding that called a Values member without adjusting
  // the pointer would read and write in here instead.
  virtual ~Padding() = default;
  double unused[4] = {};
};
struct Values {
  // Takes a float while the getter returns a double, and the getters below mix const and
  // non-const, value and reference: the bindings must accept each of these shapes.
  void SetLevel(float level) { heard_level = level; }
  double GetLevel() { return heard_level; }
  void SetChoice(int new_choice) { choice = new_choice; }
  int GetChoice() const { return choice; }
  std::string Choices() const { return "Low,High=5"; }
  void SetText(const std::string& new_text) { text = new_text; }
  const std::string& GetText() const { return text; }

  float heard_level = 0.0f;
  int choice = 1;
  std::string text = "start";
};
struct Owner : Padding, Values {};

}  // namespace

// googletest builds a new fixture for each test, so a program, skin or name set in one test does
// not reach the next.
class ContainerParameters : public doc_test::DocModel {
 protected:
  generic_parameter* Parameter(const std::string& name) { return container.FindParameter(name, false); }
  CContainer container{type("Container")};
};

TEST_F(ContainerParameters, FollowTheTitleAndComeBeforeThePlugs) {
  const std::vector<std::string> names = parameter_names(container);
  // Stops the test here on a short list, as begin() + 5 below would otherwise run past the end.
  ASSERT_GE(names.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
            (std::vector<std::string>{"Title", "Skin", "Program", "Program Name", "A"}));
  // A container read from a file has them too.
  CContainer blank;
  EXPECT_NE(blank.FindParameter("Program Name", false), nullptr);
}

TEST_F(ContainerParameters, ProgramSelectsAndReadsTheCurrentProgram) {
  generic_parameter* program = Parameter("Program");
  ValueRecorder watcher;
  program->AddWatcher(&watcher);
  program->set_text("12");
  EXPECT_EQ(container.GetCurrentProgram(), 12);
  EXPECT_EQ(program->get_text(), "12");
  // A second notification from the parameter itself would make this 2.
  EXPECT_EQ(watcher.changes, 1);  // told by the container
  EXPECT_EQ(program->get_datatype(), kDatatypeText);
  EXPECT_EQ(program->get_max(), 127);
  EXPECT_EQ(program->get_list_spec(), "");

  // The module menu's program commands go through the parameter.
  container.OnCommand(kViewStructure, kCommandFirstProgram + 3);
  // The command's offset is the zero-based program number, the same number the parameter takes as
  // text.
  EXPECT_EQ(container.GetCurrentProgram(), 3);
  program->RemoveWatcher(&watcher);
}

TEST_F(ContainerParameters, ProgramNameListsEveryProgramAndRenamesTheCurrentOne) {
  generic_parameter* name = Parameter("Program Name");
  const std::string list = name->get_list_spec();
  // Only the first entry carries a value. The rest count on from it, so Patch 128 stands for 127,
  // the maximum checked below.
  EXPECT_EQ(list.substr(0, 25), "Patch 1=0,Patch 2,Patch 3");
  EXPECT_EQ(list.substr(list.size() - 10), ",Patch 128");
  EXPECT_EQ(name->get_min(), 0);
  EXPECT_EQ(name->get_max(), 127);
  EXPECT_EQ(name->get_datatype(), kDatatypeText);

  // Renaming acts on the current program, so it is selected first. Index 4 is the fifth program,
  // which is why "Lead" later replaces Patch 5 in the list, between Patch 4 and Patch 6.
  container.SetCurrentProgram(4);
  name->set_text("Lead");
  EXPECT_EQ(container.GetProgramNameAt(4), "Lead");
  EXPECT_EQ(container.GetProgramNameAt(0), "Patch 1");
  EXPECT_EQ(name->get_text(), "Lead");
  EXPECT_EQ(name->get_list_spec().substr(0, 34), "Patch 1=0,Patch 2,Patch 3,Patch 4,");
  EXPECT_NE(name->get_list_spec().find(",Lead,Patch 6,"), std::string::npos);
}

TEST_F(ContainerParameters, SkinBeyondTheInstalledSkinsSelectsDefault) {
  generic_parameter* skin = Parameter("Skin");
  // Starts from another skin name so that the fallback to "default" shows as a change.
  container.SetSkin("Chrome");
  skin->set_text("3");
  EXPECT_EQ(container.GetSkin(), "default");
  // No skins are installed: an empty list, and no index for the container's skin.
  EXPECT_EQ(skin->get_list_spec(), "");
  // The highest index is the number of entries less one: 0 - 1 = -1.
  EXPECT_EQ(skin->get_max(), -1);
  EXPECT_EQ(skin->get_text(), "-1");
  // Stays a list even with no entries, unlike the integer member parameter with an empty list,
  // which turns into text.
  EXPECT_EQ(skin->get_datatype(), kDatatypeList);
}

TEST_F(ContainerParameters, AreNeitherShownNorPerProgramNorHostParameters) {
  // The container owns the control; the raw pointer is kept only to compare with what is collected
  // below.
  auto* control = static_cast<CControl*>(container.AddChild(std::make_unique<CControl>()));
  for (const char* name : {"Title", "Skin", "Program", "Program Name"}) {
    generic_parameter* p = Parameter(name);
    ASSERT_NE(p, nullptr) << name;
    // The controller number and the new name are set first, so the checks below prove that these
    // parameters ignore them.
    p->set_midi_controller_id(7);
    p->set_name("Renamed");
    EXPECT_EQ(p->get_name(), name);
    EXPECT_EQ(p->get_midi_controller_id(), -1) << name;
    EXPECT_EQ(p->get_midi_nrpn(), -1) << name;
    EXPECT_FALSE(p->is_shown()) << name;
    EXPECT_FALSE(p->has_programs()) << name;
    EXPECT_TRUE(p->is_editable()) << name;
    EXPECT_EQ(p->get_normalized(), 0.0f) << name;
  }
  // The host sees the panel controls only.
  std::vector<generic_parameter*> exposed;
  container.CollectPatchParameters(exposed);
  EXPECT_EQ(exposed, (std::vector<generic_parameter*>{control}));
}

TEST(MemberParameters, FloatFlavourPassesAFloatAndReadsSixDecimals) {
  Owner owner;
  auto level =
      parameter_cug_xtra2::parameter_cug_xtra2_float(&owner, "Level", &Values::SetLevel, &Values::GetLevel);
  level->set_text("0.5");
  // 0.5 has an exact binary form, so comparing for equality holds through the float setter and the
  // double getter.
  EXPECT_EQ(owner.heard_level, 0.5f);
  EXPECT_EQ(level->get_text(), "0.500000");
  EXPECT_EQ(level->get_datatype(), kDatatypeText);
  EXPECT_EQ(level->get_list_spec(), "");
  EXPECT_EQ(level->get_max(), 0);
}

TEST(MemberParameters, IntegerFlavoursAreListsOnlyWithAList) {
  Owner owner;
  struct Case {
    const char* what;
    std::unique_ptr<parameter_cug_xtra2> parameter;
    int datatype;
    std::string list;
  };
  Case cases[] = {
      {"fixed list",
       parameter_cug_xtra2::parameter_cug_xtra2_int(&owner, "Choice", &Values::SetChoice, &Values::GetChoice,
                                                    "A,B"),
       kDatatypeList, "A,B"},
      {"no list",
       parameter_cug_xtra2::parameter_cug_xtra2_int(&owner, "Choice", &Values::SetChoice, &Values::GetChoice, ""),
       kDatatypeText, ""},
      {"owner's list",
       parameter_cug_xtra2::parameter_cug_xtra2_int_list(&owner, "Choice", &Values::SetChoice, &Values::GetChoice,
                                                         &Values::Choices),
       kDatatypeList, "Low,High=5"},
  };
  // By reference, since a case holds a unique_ptr and cannot be copied.
  for (Case& c : cases) {
    // The cases share one owner, and each leaves 5 behind; without the reset the second would read
    // "5" here.
    owner.choice = 1;
    EXPECT_EQ(c.parameter->get_text(), "1") << c.what;
    c.parameter->set_text("5");
    // 5 lies outside the two entries of "A,B" and still arrives unchanged: the list describes the
    // values but does not limit them.
    EXPECT_EQ(owner.choice, 5) << c.what;
    EXPECT_EQ(c.parameter->get_datatype(), c.datatype) << c.what;
    EXPECT_EQ(c.parameter->get_list_spec(), c.list) << c.what;
    EXPECT_EQ(c.parameter->get_name(), "Choice") << c.what;
  }
}

TEST(MemberParameters, TextFlavourPassesTheTextAndNotifiesNothing) {
  Owner owner;
  auto text = parameter_cug_xtra2::parameter_cug_xtra2_text(&owner, "Note", &Values::SetText, &Values::GetText);
  ValueRecorder watcher;
  text->AddWatcher(&watcher);
  EXPECT_EQ(text->get_text(), "start");
  text->set_text("a, b");
  // The comma is kept: the text is passed whole, not split like a list.
  EXPECT_EQ(owner.text, "a, b");
  EXPECT_EQ(text->get_text(), "a, b");
  // The setter is a plain member that tells nobody, and the parameter adds no notification of its
  // own.
  EXPECT_EQ(watcher.changes, 0);
  EXPECT_EQ(text->get_datatype(), kDatatypeText);
  text->RemoveWatcher(&watcher);
}

TEST_F(ContainerParameters, ModuleTitleWatchersHearEveryTitleChange) {
  CUG module(type("Osc"));
  generic_parameter* title = module.FindParameter("Title", false);
  ValueRecorder watcher;
  title->AddWatcher(&watcher);
  title->set_text("Lead");
  module.SetTitle("Bass");
  EXPECT_EQ(title->get_text(), "Bass");
  // One change came through the parameter and one straight from SetTitle; each is heard once.
  EXPECT_EQ(watcher.changes, 2);
  title->RemoveWatcher(&watcher);
}

TEST_F(ContainerParameters, ControlHintComesFirstAndPassesTheHint) {
  CControl control(type("Osc"));
  const std::vector<std::string> names = parameter_names(control);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
            (std::vector<std::string>{"Hint", "Title", "Pitch"}));
  generic_parameter* hint = control.FindParameter("Hint", false);
  hint->set_text("Cutoff of the filter");
  EXPECT_EQ(control.GetHint(), "Cutoff of the filter");
  // The hint also serves as the control's comment, so one write shows in both.
  EXPECT_EQ(control.get_comment(), "Cutoff of the filter");
  control.SetHint("Resonance");
  EXPECT_EQ(hint->get_text(), "Resonance");
  EXPECT_FALSE(hint->is_shown());
}

}  // namespace bound_parameters_test
