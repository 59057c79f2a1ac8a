/*
 * Checks a slider and a push button control through their public calls: value texts, program
 * slots, ranges, wiring, stored records and upgrades from old versions. The tests run on a small
 * made-up list of module types. The fixture installs that list as the type lookup before each test
 * and withdraws it afterwards, and a container built without a type owns the modules that the
 * tests create. Plugs are set by name as text, and the results are read back from the control or
 * from a record it was stored in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "controls/control.h"
#include "controls/push_button.h"
#include "controls/slider.h"
#include "core/container.h"
#include "core/module_database.h"
#include "registry/startup.h"
#include "tests/core/doc_model_fixture.h"

namespace controls_test {

using doc_test::read_as;
using doc_test::Row;

namespace {

// creator_ decides what CreateDocObject builds, so a row list written in the test can be combined
// with a real control class such as Ctl_Slider.
class CtlType : public doc_test::FakeType {
 public:
  CtlType(const std::string& name, int32_t id, doc_creator creator, const std::vector<Row>& rows)
      : FakeType(name, id, 0x180, rows) {
    creator_ = creator;
  }
};

// The six shared rows come first, so a control's own rows start at index 6: for the slider, Signal
// Out is row 6 and Lo Value row 7.
std::vector<Row> control_rows(std::vector<Row> own) {
  std::vector<Row> rows = {{"Channel", DR_IN, DT_ENUM, "-1", "All=-1,1,2"},
                           {"MIDI In", DR_IN, DT_MIDI},
                           {"MIDI Out", DR_OUT, DT_MIDI},
                           {"MIDI Controller ID", DR_PARAMETER, DT_ENUM, "-1", "None=-1,0,127"},
                           {"Ignore Program Change", DR_PARAMETER, DT_BOOL, "0"},
                           {"MIDI NRPN", DR_PARAMETER, DT_ENUM, "-1", "None=-1,0,16383"}};
  rows.insert(rows.end(), own.begin(), own.end());
  return rows;
}

class CtlTypes : public doc_test::TypeListLookup {
 public:
  CtlTypes() {
    add("Slider", Ctl_Slider::CreateInstance,
        control_rows({{"Signal Out", DR_OUT, DT_FSAMPLE},
                      {"Lo Value", DR_PARAMETER, DT_FLOAT, "0"},
                      {"Hi Value", DR_PARAMETER, DT_FLOAT, "10"},
                      {"Appearance", DR_PARAMETER, DT_ENUM, "0", "None=-1,Plain Slider"},
                      {"Show Readout", DR_PARAMETER, DT_BOOL, "1"},
                      {"Show Title On Panel", DR_PARAMETER, DT_BOOL, "1"}}));
    add("Button", Ctl_PushButton::CreateInstance,
        control_rows({{"Signal Out", DR_OUT, DT_FSAMPLE},
                      {"Lo Value", DR_PARAMETER, DT_FLOAT, "0"},
                      {"Hi Value", DR_PARAMETER, DT_FLOAT, "10"},
                      {"Toggle", DR_PARAMETER, DT_BOOL, "0"}}));
    add("Filter", CUG::CreateInstance,
        {{"Cutoff", DR_IN, DT_FSAMPLE, "5", "100, 0, 10, 0"}, {"Key", DR_IN, DT_FSAMPLE, "2", "8, 1, 8, 1", 2}});
    add("Patch Select", CUG::CreateInstance, {});
  }
  // An unknown name gives null here, whereas the fixture's add dereferences the lookup result and
  // so needs a name from this list.
  std::unique_ptr<CDocOb> create_doc_object_by_name(const std::string& name) const override {
    const Module_Info* t = find_by_name(name);
    return t ? t->CreateDocObject() : nullptr;
  }

 private:
  void add(const std::string& name, doc_creator creator, const std::vector<Row>& rows) {
    // The id is the list's size before the push, so ids follow the order of the calls: Slider 0,
    // Button 1, Filter 2, Patch Select 3.
    types_.push_back(std::make_unique<CtlType>(name, static_cast<int32_t>(types_.size()), creator, rows));
  }
};

// Counts the value notifications of a parameter.
struct ValueWatcher : Notifiable {
  // Any data other than kValueChangedQuiet counts as loud; notifications with another code are
  // ignored.
  void OnNotify(Notifier*, int code, intptr_t data) override {
    if (code == kNotifyValueChanged) ++(data == kValueChangedQuiet ? quiet : loud);
  }
  int loud = 0;
  int quiet = 0;
};

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    register_serialisable_classes();
    set_module_type_lookup(&types);
  }
  // The lookup was given the address of this fixture's own list, so it must be cleared before the
  // fixture is destroyed, or it would be left dangling.
  void TearDown() override { set_module_type_lookup(nullptr); }

  template <class T = CUG>
  T* add(const std::string& name) {
    // Ownership passes to root and the caller gets a borrowed pointer, which is null when the
    // created object is not a T.
    return dynamic_cast<T*>(root.AddChild(types.find_by_name(name)->CreateDocObject()));
  }
  Ctl_Slider* slider() { return add<Ctl_Slider>("Slider"); }
  static void set_plug(CUG* m, const char* name, const std::string& text) {
    m->FindPlug(name)->SetValueText(text);
  }

  // Declared before root and therefore destroyed after it, so the types outlive the modules that
  // were made from them.
  CtlTypes types;
  CContainer root{nullptr};
};

// The format goes by the signed value: 0.0 and 0.5 get three decimals, 5.0 and 99.5 two, 100.0 and
// 250.0 one. The negative -50.0 falls in the three-decimal group and gives "-50.000", not
// "-50.00".
TEST_F(Controls, ValueTextsFollowTheThreeNumberFormats) {
  Ctl_Slider* s = slider();
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.5, "0.500"},   {5.0, "5.00"},  {-50.0, "-50.000"}, {42.0, "42.00"},
               {250.0, "250.0"}, {0.0, "0.000"}, {99.5, "99.50"},    {100.0, "100.0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    s->SetValueDouble(0, c.value);
    EXPECT_EQ(s->GetValueText(0), c.text);
    EXPECT_EQ(s->get_text(), c.text);
  }
  // The range does not choose the format: a slider up to 1000 at 250.
  set_plug(s, "Hi Value", "1000");
  s->SetValueDouble(0, 250.0);
  EXPECT_EQ(s->GetValueText(0), "250.0");
  // Programs beyond the slots read program 0.
  EXPECT_EQ(s->GetValueText(500), "250.0");
}

// Value 3.0 is stored twice but notifies once, and a write to program 5 is kept without a
// notification because program 0 is current. set_text writes the current program, hence 4.5 in
// slot 0 and the second loud call.
TEST_F(Controls, OnlyChangesOfTheCurrentProgramNotify) {
  Ctl_Slider* s = slider();
  set_plug(s, "Ignore Program Change", "0");
  ASSERT_EQ(s->CountUsedPrograms(), 128);
  ValueWatcher watcher;
  // The watcher sits on the stack while the slider lives on in root, so it must be removed before
  // the test ends; both calls go through the same generic_parameter base.
  static_cast<generic_parameter*>(s)->AddWatcher(&watcher);
  s->SetValueDouble(0, 3.0);
  s->SetValueDouble(0, 3.0);
  EXPECT_EQ(watcher.loud, 1);
  s->SetValueDouble(5, 7.0);
  EXPECT_EQ(watcher.loud, 1);
  EXPECT_EQ(s->GetValueDouble(5), 7.0);
  s->set_text("4.5");
  EXPECT_EQ(s->GetValueDouble(0), 4.5);
  EXPECT_EQ(watcher.loud, 2);
  // Text past the slots changes nothing; text that is no number reads 0.
  s->SetValueText(128, "9");
  s->SetValueText(0, "abc");
  EXPECT_EQ(s->GetValueDouble(0), 0.0);
  // Program 3 was never written, yet the switch itself sends one notification, and it is of the
  // quiet kind.
  s->OnProgramChange(3);
  EXPECT_EQ(watcher.quiet, 1);
  static_cast<generic_parameter*>(s)->RemoveWatcher(&watcher);
}

// With Lo 0 and Hi 10 the middle is 5. For appearance 4 a stored 4.9 comes back as 0 and 5.0,
// exactly the middle, as 10; appearance 9 turns 7.0 into 10. Appearances 3, 7 and 12 return the
// stored number unchanged.
TEST_F(Controls, ButtonAppearancesSnapToTheNearerEnd) {
  Ctl_Slider* s = slider();
  const struct {
    const char* appearance;
    double stored;
    double loaded;
  } cases[] = {{"4", 4.9, 0.0}, {"4", 5.0, 10.0}, {"9", 7.0, 10.0},
               {"7", 4.9, 4.9}, {"3", 4.9, 4.9},  {"12", 2.0, 2.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.appearance) + " " + std::to_string(c.stored));
    set_plug(s, "Appearance", c.appearance);
    s->SetValueDouble(0, c.stored);
    EXPECT_EQ(s->GetValueDouble(0), c.loaded);
  }
}

// The slider's result is clamped to 0..1: over the range 0 to 10, 12.0 gives 1 and -1.0 gives 0.
// With Lo above Hi the scale runs downwards, so from 5 to -5 the fraction 0.25 gives 5 + 0.25 *
// (-10) = 2.5.
TEST_F(Controls, NormalisedValueRunsFromLoToHiAndBackwards) {
  Ctl_Slider* s = slider();
  s->SetValueDouble(0, 12.0);
  EXPECT_EQ(s->get_normalized(), 1.0f);
  s->SetValueDouble(0, -1.0);
  EXPECT_EQ(s->get_normalized(), 0.0f);
  set_plug(s, "Lo Value", "5");
  set_plug(s, "Hi Value", "-5");
  s->SetValueDouble(0, 5.0);
  EXPECT_EQ(s->get_normalized(), 0.0f);
  s->SetValueDouble(0, -5.0);
  EXPECT_EQ(s->get_normalized(), 1.0f);
  s->set_normalized(0.25f);
  EXPECT_DOUBLE_EQ(s->GetValueDouble(0), 2.5);
  // Ends that meet give no division by zero.
  set_plug(s, "Hi Value", "5");
  EXPECT_EQ(s->get_normalized(), 0.0f);
}

// A control of the plain number range (0..10) gives its value itself, not its value text read
// back: "5.12" would lose the last places.
TEST_F(Controls, NormalisedValueOfAPlainNumberIsTheNumberUnrounded) {
  auto* button = add<Ctl_PushButton>("Button");
  // 98.7654 lies beyond Hi and still gives 9.87654, so the button's result is not clamped as the
  // slider's is. 0.00049 would read "0.000" with three decimals, so a detour through the text
  // would lose it altogether.
  for (const double value : {5.1234, 0.00049, 98.7654}) {
    SCOPED_TRACE(value);
    button->SetValueDouble(0, value);
    EXPECT_FLOAT_EQ(button->get_normalized(), static_cast<float>(value * 0.1));
  }
}

// Connecting the wire brings the input's name, hint, range and default to the control: Cutoff's
// default 5 becomes the value of program 0. The ends taken over are written with three decimals,
// "10.000", while a text set by hand stays as given, "20".
TEST_F(Controls, WiringTakesOverTheInputAndUnwiringGivesItBack) {
  Ctl_Slider* s = slider();
  CUG* filter = add("Filter");
  CLine2* wire = root.AddLine(s->FindPlug("Signal Out"), filter->FindPlug("Cutoff"));
  ASSERT_NE(wire, nullptr);
  EXPECT_EQ(s->GetTitle(), "Cutoff");
  EXPECT_EQ(s->GetHint(), "about Cutoff");
  EXPECT_EQ(s->FindPlug("Lo Value")->GetValueText(), "0.000");
  EXPECT_EQ(s->FindPlug("Hi Value")->GetValueText(), "10.000");
  EXPECT_EQ(s->GetValueDouble(0), 5.0);
  EXPECT_EQ(s->FindPlug("Ignore Program Change")->GetValueText(), "0");

  // Outside an editable document losing the wire keeps what was taken over.
  set_plug(s, "Hi Value", "20");
  wire->Delete();
  EXPECT_EQ(s->FindPlug("Hi Value")->GetValueText(), "20");
  EXPECT_EQ(s->GetValueDouble(0), 5.0);

  // An input that is the same in every program makes the control keep one value.
  Ctl_Slider* key = slider();
  root.AddLine(key->FindPlug("Signal Out"), filter->FindPlug("Key"));
  EXPECT_EQ(key->FindPlug("Lo Value")->GetValueText(), "1.000");
  EXPECT_EQ(key->FindPlug("Hi Value")->GetValueText(), "8.000");
  EXPECT_EQ(key->FindPlug("Ignore Program Change")->GetValueText(), "1");
  EXPECT_EQ(key->GetValueDouble(0), 2.0);
}

TEST_F(Controls, RecordsRoundTripInTheCurrentVersion) {
  for (bool patch_select : {false, true}) {
    SCOPED_TRACE(patch_select);
    // A fresh container for each pass keeps the Patch Select of one pass away from the other.
    CContainer holder{nullptr};
    if (patch_select) holder.AddChild(types.find_by_name("Patch Select")->CreateDocObject());
    auto* s = dynamic_cast<Ctl_Slider*>(holder.AddChild(types.find_by_name("Slider")->CreateDocObject()));
    set_plug(s, "Ignore Program Change", "0");
    s->SetValueDouble(0, 0.5);
    s->SetValueDouble(7, 8.25);
    s->SetHint("Cutoff");
    s->SetParameterId(12);
    s->SetRect(kViewPanel, {1, 2, 30, 40});
    const std::vector<uint8_t> record = classlib::store_object(s);
    std::unique_ptr<Ctl_Slider> read = read_as<Ctl_Slider>(record, CDocOb::kCurrentFileVersion);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetHint(), "Cutoff");
    EXPECT_EQ(read->GetParameterId(), 12);
    EXPECT_EQ(read->GetRect(kViewPanel), (doc_rect{1, 2, 30, 40}));
    EXPECT_EQ(read->GetValueDouble(0), 0.5);
    // Without a patch select only program 0 is kept, and it fills every slot.
    EXPECT_EQ(read->GetValueDouble(7), patch_select ? 8.25 : 0.5);
    EXPECT_EQ(read->GetValueDouble(127), patch_select ? 0.0 : 0.5);
    // Read outside a container the slider writes its values like one without a patch select.
    if (!patch_select) {
      EXPECT_EQ(classlib::store_object(read.get()), record);
    }
    // Stops one byte short of the full record, as only the complete one may load; each shorter
    // prefix has to give null, not a half-filled slider.
    for (size_t cut = 0; cut < record.size(); ++cut) {
      const std::vector<uint8_t> part(record.begin(), record.begin() + cut);
      EXPECT_EQ(read_as<Ctl_Slider>(part, CDocOb::kCurrentFileVersion), nullptr) << cut;
    }
  }
}

// Edits bytes at computed offsets, so it depends on the exact tail of the record. The slider's
// container holds no Patch Select, which is why just one program value is stored.
TEST_F(Controls, MalformedAndOldRecordsAreReadSafely) {
  Ctl_Slider* s = slider();
  s->SetHint("Old");
  s->SetParameterId(3);
  const std::vector<uint8_t> record = classlib::store_object(s);
  // The module record, then id 3, count 1, one double, the rectangle and the hint.
  const uint8_t id_and_count[] = {3, 0, 0, 0, 1, 0, 0, 0};
  // Searches backwards because the same eight bytes could also occur earlier, in the module part;
  // reverse iterators on both sides make the search find the last match.
  const auto found =
      std::search(record.rbegin(), record.rend(), std::rbegin(id_and_count), std::rend(id_and_count));
  ASSERT_NE(found, record.rend());
  // found points at the last byte of the match, so rend() - found is the offset just past the
  // count, and four less is where the count starts. A match at offsets 100 to 107 gives 108 - 4 =
  // 104.
  const size_t count_at = static_cast<size_t>(record.rend() - found) - 4;
  const size_t hint_bytes = record.size() - (count_at + 4 + 8 + 16);
  // One count is below zero and the other two exceed the 128 program slots; each must fail the
  // whole read.
  for (int32_t bad : {-1, 1000, 0x7FFFFFFF}) {
    SCOPED_TRACE(bad);
    std::vector<uint8_t> broken = record;
    std::memcpy(&broken[count_at], &bad, 4);
    EXPECT_EQ(read_as<Ctl_Slider>(broken, CDocOb::kCurrentFileVersion), nullptr);
  }
  // Version 83 has no id before the count; version 60 no hint after the rectangle.
  std::vector<uint8_t> v83(record.begin(), record.end());
  // Removes the four id bytes directly before the count. hint_bytes was measured on the full
  // record but still fits afterwards, as this cut lies before the hint.
  v83.erase(v83.begin() + static_cast<long>(count_at) - 4, v83.begin() + static_cast<long>(count_at));
  std::unique_ptr<Ctl_Slider> old = read_as<Ctl_Slider>(v83, 83);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->GetParameterId(), 0);
  EXPECT_EQ(old->GetHint(), "Old");
  std::vector<uint8_t> v60(v83.begin(), v83.end() - static_cast<long>(hint_bytes));
  old = read_as<Ctl_Slider>(v60, 60);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->GetHint(), "");
}

TEST_F(Controls, AnOldButtonBecomesAButtonSlider) {
  for (const char* toggle : {"0", "1"}) {
    SCOPED_TRACE(toggle);
    auto* button = add<Ctl_PushButton>("Button");
    set_plug(button, "Ignore Program Change", "0");
    set_plug(button, "Toggle", toggle);
    set_plug(button, "Hi Value", "8");
    button->SetValueDouble(0, 1.0);
    button->SetValueDouble(1, 0.0);
    button->SetValueDouble(126, 1.0);
    button->SetTitle("Go");
    button->UpgradeFromVersion(50);
    Ctl_Slider* made = nullptr;
    for (const auto& child : root.GetChildren()) {
      EXPECT_EQ(dynamic_cast<Ctl_PushButton*>(child.get()), nullptr);
      if (auto* s = dynamic_cast<Ctl_Slider*>(child.get()); s && s->GetTitle() == "Go") made = s;
    }
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->FindPlug("Appearance")->GetValueText(), std::string(toggle) == "1" ? "5" : "4");
    EXPECT_EQ(made->GetValueDouble(0), 8.0);
    EXPECT_EQ(made->GetValueDouble(1), 0.0);
    EXPECT_EQ(made->GetValueDouble(126), 8.0);
    // Removes the slider titled Go, so that the next pass cannot take it for its own result.
    made->Delete();
  }
}

// The border lies between 9 and 10: version 10 keeps appearance 3, version 9 resets it to 0.
// Version 10 has to be tried first, because the reset would overwrite the value it checks.
TEST_F(Controls, OldSlidersOpenAsPlainSliders) {
  Ctl_Slider* s = slider();
  set_plug(s, "Appearance", "3");
  s->UpgradeFromVersion(10);
  EXPECT_EQ(s->GetAppearance(), 3);
  s->UpgradeFromVersion(9);
  EXPECT_EQ(s->GetAppearance(), 0);
}

}  // namespace

}  // namespace controls_test
