// The standard widgets following their parameter: what each shows of it, when it refreshes, and
// what mouse and keys write back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/my_button.h"
#include "gui/my_combobox.h"
#include "gui/my_edit.h"
#include "gui/my_slider_ctrl.h"
#include "gui/my_text_label.h"
#include "tests/gui/widget_fixture.h"

namespace widgets_test {

namespace {

using gui_test::GestureWatcher;
using gui_test::LevelParameter;
namespace keys = ui::keys;

// Each test gets a tree, skin and host of its own from the base. The parameters are locals of the
// test body while the host goes in TearDown, so the placed widgets outlive the parameters they
// follow.
class Widgets : public gui_test::WidgetFixture {};

TEST_F(Widgets, AnEditBoxShowsItsParameterAndRefreshesOnItsChangeNotice) {
  TestParameter level("Level", kDatatypeDouble, "", "1.50");
  auto* edit = Place(new CMyEdit(kDatatypeDouble), {10, 10, 110, 30});
  edit->SetParameter(&level);
  EXPECT_EQ(edit->GetWindowText(), "1.50");
  EXPECT_TRUE(edit->HasFlags(kVisualCentred));
  EXPECT_TRUE(edit->HasFlags(kVisualTooltip));

  // Changes the stored text without announcing it, which separates the value from the notice: the
  // box must not poll its parameter.
  level.set_text("2.25");
  EXPECT_EQ(edit->GetWindowText(), "1.50");  // no notice, no refresh
  level.notify_value_changed();
  EXPECT_EQ(edit->GetWindowText(), "2.25");
}

// The typing stays in the box until Enter, which writes it and passes the focus to the next tab
// index. Since losing the focus also writes typed text, the modified mark has to be gone by then,
// or the one entry would be written twice.
TEST_F(Widgets, TypingAndEnterWriteTheTextOnceAndMoveTheFocusOn) {
  TestParameter name("Name", kDatatypeText, "", "old");
  auto* edit = Place(new CMyEdit(kDatatypeText), {10, 10, 110, 30});
  edit->SetParameter(&name);
  edit->SetTabIndex(1);
  auto* other = Place(new CMyEdit(kDatatypeText), {10, 40, 110, 60});
  other->SetTabIndex(2);

  // The click gives the focus and selects the old text, so the typing replaces "old" instead of
  // being added to it.
  Click({50, 20});
  EXPECT_EQ(tree_.focus(), edit->GetCWnd());
  Type("new");
  EXPECT_TRUE(edit->IsModified());
  EXPECT_EQ(name.writes, 0);
  Enter();
  EXPECT_EQ(name.get_text(), "new");
  EXPECT_EQ(name.writes, 1);
  EXPECT_EQ(tree_.focus(), other->GetCWnd());
  EXPECT_FALSE(edit->IsModified());
}

// Follows each way out of an edit box. Leaving it untouched or after Escape must not write, while
// leaving it or hiding it with typing pending must write once each, which makes the two writes
// counted at the end.
TEST_F(Widgets, AnEditBoxLeftWithoutTypingWritesNothingAndEscapeDropsTheTyping) {
  TestParameter name("Name", kDatatypeText, "", "kept");
  auto* edit = Place(new CMyEdit(kDatatypeText), {10, 10, 110, 30});
  edit->SetParameter(&name);
  auto* other = Place(new CMyEdit(kDatatypeText), {10, 40, 110, 60});

  Click({50, 20});
  Click({50, 50});  // the focus leaves
  EXPECT_EQ(tree_.focus(), other->GetCWnd());
  EXPECT_EQ(name.writes, 0);

  Click({50, 20});
  Type("gone");
  // Escape puts the parameter's text back and drops the pending edit as well, so the click
  // elsewhere that follows has no typing to write.
  Key(keys::kEscape);
  EXPECT_EQ(edit->GetWindowText(), "kept");
  Click({50, 50});
  EXPECT_EQ(name.writes, 0);

  // Typing the focus takes along when it leaves is written, and so is what the hiding finds.
  Click({50, 20});
  Type("left");
  Click({50, 50});
  EXPECT_EQ(name.get_text(), "left");
  Click({50, 20});
  Type("hidden");
  // Hiding a box that still has the focus must save its typing first; otherwise "hidden" would be
  // lost with it.
  edit->Hide();
  EXPECT_EQ(name.get_text(), "hidden");
  EXPECT_EQ(name.writes, 2);
}

// Whether the box takes typing follows is_editable(), looked at again when the parameter sends its
// enable notice.
TEST_F(Widgets, AnEditBoxOfAParameterThatCannotBeEditedTakesNoTyping) {
  class Fixed : public TestParameter {
   public:
    Fixed() : TestParameter("Fixed", kDatatypeText, "", "fixed") {}
    bool is_editable() const override { return editable; }
    bool editable = false;
  } fixed;
  auto* edit = Place(new CMyEdit(kDatatypeText), {10, 10, 110, 30});
  edit->SetParameter(&fixed);
  Click({50, 20});
  Type("x");
  EXPECT_EQ(edit->GetWindowText(), "fixed");
  fixed.editable = true;
  // The flag is a plain field, so the box learns of the change through this notice. The next key
  // arrives without a new click: the box has kept the focus, and "x" replaces the whole text.
  fixed.notify_enable_changed();
  Type("x");
  EXPECT_EQ(edit->GetWindowText(), "x");
}

// One parameter is bound to three widgets at once, so the difference in their tips comes from the
// kind of widget and not from the parameter.
TEST_F(Widgets, TheTipOfABoundEditBoxOrDropDownListIsItsParametersComment) {
  class Commented : public TestParameter {
   public:
    Commented() : TestParameter("Cutoff", kDatatypeList, "Low,High", "0") {}
    std::string get_comment() const override { return "Filter cutoff"; }
  } cutoff;
  Place(new CMyEdit(kDatatypeList), {10, 10, 110, 30})->SetParameter(&cutoff);
  Place(new CMyCombobox, {10, 40, 110, 60})->SetParameter(&cutoff);
  Place(new CMySliderCtrl, {120, 10, 150, 126})->SetParameter(&cutoff);
  ui::window_tree::tool found;
  ASSERT_TRUE(tree_.tool_tip_at({50, 20}, found));
  EXPECT_EQ(found.text, "Filter cutoff");
  ASSERT_TRUE(tree_.tool_tip_at({50, 50}, found));
  EXPECT_EQ(found.text, "Filter cutoff");
  EXPECT_FALSE(tree_.tool_tip_at({135, 60}, found));  // a trackbar has no tip
}

TEST_F(Widgets, ADropDownListShowsTheItemOfTheValueOrTheFirstAndChoosingWritesTheValue) {
  // An item without a number takes the one after its predecessor: Sine is 2, Saw 3 and Square 10.
  // The value 3 therefore selects index 1, so values and indexes must not be mixed up.
  TestParameter wave("Wave", kDatatypeList, "Sine=2,Saw,Square=10", "3");
  auto* combo = Place(new CMyCombobox, {10, 10, 110, 30});
  combo->SetParameter(&wave);
  EXPECT_EQ(combo->List().items(), (std::vector<std::string>{"Sine", "Saw", "Square"}));
  EXPECT_EQ(combo->List().selected(), 1);

  // The list falls back to its first item when no item has the value.
  wave.set_text("7");  // no such item
  wave.notify_value_changed();
  EXPECT_EQ(combo->List().selected(), 0);

  // By click.
  Click({50, 20});
  ASSERT_TRUE(combo->List().is_open());
  const ui::rect box = combo->List().list_window()->get_rect();
  // The row is in the list window's own coordinates, so the window's corner is added to get the
  // point to click. Row 2 is Square, which writes its value 10 and not its index 2.
  const ui::rect row = combo->List().item_rect(2);
  Click({box.left + row.left + 5, box.top + (row.top + row.bottom) / 2});
  EXPECT_EQ(wave.get_text(), "10");

  // By keys in the open list.
  Click({50, 20});
  // The list opens at Square, index 2, so two steps up reach Sine, and Return takes its value 2.
  Key(keys::kUp);
  Key(keys::kUp);
  Key(keys::kReturn);
  EXPECT_EQ(wave.get_text(), "2");
  EXPECT_EQ(wave.writes, 3);
}

// The range names two billion values and one; building them all would exhaust memory, so the list
// stops at kMaxItems. As it starts at 0, its last value is kMaxItems - 1 and the value 5 is at
// index 5.
TEST_F(Widgets, ADropDownListOfAHugeRangeOffersItsFirstValuesOnly) {
  TestParameter wide("Wide", kDatatypeList, "range 0,2000000000", "5");
  auto* combo = Place(new CMyCombobox, {10, 10, 110, 30});
  combo->SetParameter(&wide);
  ASSERT_EQ(combo->ItemValues().size(), CMyCombobox::kMaxItems);
  EXPECT_EQ(combo->ItemValues().back(), static_cast<int32_t>(CMyCombobox::kMaxItems) - 1);
  EXPECT_EQ(combo->List().selected(), 5);
}

TEST_F(Widgets, ADropDownListKeepsItsValueAcrossAListChange) {
  class Changing : public TestParameter {
   public:
    Changing() : TestParameter("Mode", kDatatypeList, "", "5") {}
    std::string get_list_spec() const override { return spec; }
    std::string spec = "Low=4,Mid,High";
  } mode;
  auto* combo = Place(new CMyCombobox, {10, 10, 110, 30});
  combo->SetParameter(&mode);
  // Mid follows Low=4 and so has the value 5, which is the parameter's.
  EXPECT_EQ(combo->List().selected(), 1);
  mode.spec = "Off=0,Mid=5";
  // The spec is read again on this notice and the selection is looked up by value in the new
  // items. The refill must not pass for a choice by the user, hence no write at all.
  mode.notify_list_changed();
  EXPECT_EQ(combo->List().items(), (std::vector<std::string>{"Off", "Mid"}));
  EXPECT_EQ(combo->List().selected(), 1);
  EXPECT_EQ(mode.writes, 0);
}

// A host that records edits needs one begin and one end around a whole drag, however many moves
// lie between. The begin comes with the press, before any value changes.
TEST_F(Widgets, ATrackbarDragIsOneGestureAndItsTopIsOne) {
  LevelParameter level;
  GestureWatcher gestures;
  level.AddWatcher(&gestures);
  level.level = 0.5f;
  auto* slider = Place(new CMySliderCtrl, {10, 10, 40, 126});
  slider->SetParameter(&level);
  // The normalised range is cut into a hundred steps, so 0.5 is position 50.
  EXPECT_EQ(slider->Trackbar().position(), 50);

  const ui::rect thumb = slider->Trackbar().thumb_rect();
  // thumb_rect() is in the trackbar's own coordinates; the 10s are the slider's corner in the
  // host.
  const ui::point at{10 + (thumb.left + thumb.right) / 2, 10 + (thumb.top + thumb.bottom) / 2};
  Press(at);
  EXPECT_EQ(gestures.codes, std::vector<std::string>{"begun"});
  // Far past the end: the drag goes on outside the widget, and the value stops at 1, and at 0 on
  // the way down.
  Move({at.x, at.y - 500});
  EXPECT_FLOAT_EQ(level.level, 1.0f);
  Move({at.x, at.y + 500});
  EXPECT_FLOAT_EQ(level.level, 0.0f);
  Release({at.x, at.y + 500});
  EXPECT_EQ(gestures.codes, (std::vector<std::string>{"begun", "ended"}));

  // From 0, a page is 20 of the hundred steps and gives 0.2; the single step after it gives 0.21.
  Key(keys::kPageUp);
  EXPECT_FLOAT_EQ(level.level, 0.2f);
  Key(keys::kUp);
  EXPECT_FLOAT_EQ(level.level, 0.21f);
  EXPECT_EQ(gestures.codes.size(), 2u);  // keys bracket nothing
  // The watcher is declared after the parameter and so is destroyed before it; it has to be taken
  // off while both exist.
  level.RemoveWatcher(&gestures);
}

// The up-down changes the text of its buddy, and the buddy writes the parameter. The limits come
// from the parameter's list range, so 7 goes to 8 and stays there.
TEST_F(Widgets, AnUpDownStepsItsBuddyWhichWritesItsParameter) {
  TestParameter steps("Steps", kDatatypeList, "range 0,8", "7");
  auto* edit = Place(new CMyEdit(kDatatypeList), {10, 10, 60, 30});
  edit->SetParameter(&steps);
  auto* spin = Place(new CMySpinButtonCtrl(edit), {60, 10, 78, 30});
  spin->SetParameter(&steps);
  EXPECT_EQ(spin->Control().lowest(), 0);
  EXPECT_EQ(spin->Control().highest(), 8);

  Click({65, 12});  // up
  EXPECT_EQ(steps.get_text(), "8");
  Click({65, 12});  // at the top
  EXPECT_EQ(steps.get_text(), "8");
  // The arrow keys in the buddy step too, from what was typed there.
  Click({30, 20});
  Type("3");
  // The step starts from the typed 3, not from the parameter's 8, which would have given 7.
  Key(keys::kDown);
  EXPECT_EQ(steps.get_text(), "2");
  EXPECT_EQ(edit->GetWindowText(), "2");

  // Without a buddy or a parameter the control keeps its own limits, 1 to 128, and starts at the
  // lowest.
  CMySpinButtonCtrl alone(nullptr);
  EXPECT_EQ(alone.Control().lowest(), 1);
  EXPECT_EQ(alone.Control().highest(), 128);
  EXPECT_EQ(alone.Control().position(), 1);
}

// Mouse and space bar act alike: down sets 1 and up sets 0. The recorded levels show that each
// change is written once.
TEST_F(Widgets, APushButtonHoldsItsParameterAtOneWhilePressed) {
  LevelParameter gate;
  auto* button = Place(new CMyButton("Go"), {10, 10, 60, 30});
  button->SetParameter(&gate);
  Press({20, 20});
  EXPECT_FLOAT_EQ(gate.level, 1.0f);
  Release({20, 20});
  // Sends the key down with its character and then the key up; the key up is what brings the level
  // back to 0.
  KeyTyped(keys::kSpace, ' ');
  EXPECT_EQ(gate.levels, (std::vector<float>{1.0f, 0.0f, 1.0f, 0.0f}));
  const ui::size extent = ui::measure_text(button->EditFont()->font, "Go");
  // The caption's extent plus 8 across and 4 down; a button without a caption has a fixed least
  // size instead.
  EXPECT_EQ(button->GetMinSize(), (visual_size{extent.width + 8, extent.height + 4}));
  EXPECT_EQ(CMyButton().GetMinSize(), (visual_size{20, 15}));
}

TEST_F(Widgets, ABrowseButtonWritesThePathThePromptGivesAndNothingWithoutAPrompt) {
  class File : public TestParameter {
   public:
    File() : TestParameter("File", kDatatypeText, "", "old.mid") {}
    std::string get_file_extension() const override { return "mid"; }
  } file;
  auto* browse = Place(new CMyBrowseButton, {10, 10, 30, 30});
  // The extension used while no parameter is bound; binding one replaces it with the parameter's
  // own.
  EXPECT_EQ(browse->GetFileExtension(), "wav");
  browse->SetParameter(&file);
  EXPECT_EQ(browse->GetFileExtension(), "mid");

  Click({20, 20});
  EXPECT_EQ(file.writes, 0);

  // Static, so that the hook can write to it without capturing anything.
  static std::string asked;
  SetFilePromptHook([](CVisualOb&, bool open, const std::string& extension, const std::string& path,
                       std::function<void(const std::string&)> on_chosen) {
    asked = (open ? "open " : "save ") + extension + " from " + path;
    on_chosen("/tmp/new.mid");
    return true;
  });
  Click({20, 20});
  // The hook is not part of the fixture, so it has to be removed here or it would stay set for
  // later tests.
  SetFilePromptHook(nullptr);
  EXPECT_EQ(asked, "open mid from old.mid");
  EXPECT_EQ(file.get_text(), "/tmp/new.mid");
}

// The hook stores the callback instead of calling it, like a dialog that stays open. The button is
// deleted in between, so the callback must notice that and leave the parameter alone.
TEST_F(Widgets, APromptAnsweredAfterItsBrowseButtonWentWritesNothing) {
  TestParameter file("File", kDatatypeText, "", "old.wav");
  static std::function<void(const std::string&)> answer;
  SetFilePromptHook([](CVisualOb&, bool, const std::string&, const std::string&,
                       std::function<void(const std::string&)> on_chosen) {
    answer = std::move(on_chosen);
    return true;
  });
  // Not placed in the host, which would own it: the test has to delete the button itself while the
  // prompt is open.
  auto browse = std::make_unique<CMyBrowseButton>();
  browse->SetParameter(&file);
  browse->PromptFileName();
  SetFilePromptHook(nullptr);
  ASSERT_TRUE(answer);
  browse.reset();
  answer("/tmp/late.wav");  // ASan catches a use of the dead button
  // The static would otherwise hold the callback, and what it has captured, after the test.
  answer = nullptr;
  EXPECT_EQ(file.get_text(), "old.wav");
}

TEST_F(Widgets, ALabelShowsTheItemTextOfAListValue) {
  TestParameter wave("Wave", kDatatypeList, "Sine,Saw,Square", "2");
  auto* label = Place(new CMyTextLabel, {10, 10, 110, 30});
  label->SetParameter(&wave);
  EXPECT_EQ(label->GetText(), "Square");
  // Both bits have to be set; other flags may be set as well.
  EXPECT_EQ(label->GetFlags() & 0x90u, 0x90u);
  EXPECT_EQ(label->GetMinSize().cy, CMyTextLabel(" ").GetMinSize().cy);  // one line, empty or not
}

// A latching button changes its parameter once per click, so three clicks give 1, 0, 1 and the
// colour goes with them. A momentary one writes twice per click, 1 on the press and 0 on the
// release.
TEST_F(Widgets, ALatchingTextButtonAlternatesItsParameterAndItsColourFollows) {
  constexpr int32_t kOff = 0x000080, kOn = 0x00FF00;
  LevelParameter on;
  auto* button = Place(new CMyTextButton("Mute", {10, 10, 60, 30}, kOff, kOn, true), {10, 10, 60, 30});
  button->SetParameter(&on);
  EXPECT_FALSE(button->HasFlags(kVisualHitThroughChildren));
  std::vector<int32_t> colours;
  for (int press = 0; press < 3; ++press) {
    Click({20, 20});
    colours.push_back(button->GetTextColour());
  }
  EXPECT_EQ(on.levels, (std::vector<float>{1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(colours, (std::vector<int32_t>{kOn, kOff, kOn}));

  // A non-latching one comes back up, and its mapper hears both and the menu commands.
  class Recorder : public control_mapper_bmc {
   public:
    // The button owns the mapper, so what the mapper hears goes to a list the test can still read.
    explicit Recorder(std::vector<std::string>& heard) : heard_(heard) {}
    void set_value(float value) override { heard_.push_back(value != 0.0f ? "down" : "up"); }
    bool on_command(int, int command) override {
      heard_.push_back("command " + std::to_string(command));
      return true;
    }

   private:
    std::vector<std::string>& heard_;
  };
  std::vector<std::string> heard;
  LevelParameter held;
  auto* momentary =
      Place(new CMyTextButton("Hold", {70, 10, 120, 30}, kOff, kOn, false, std::make_unique<Recorder>(heard)),
            {70, 10, 120, 30});
  momentary->SetParameter(&held);
  Click({80, 20});
  // A menu command goes to the mapper alone: the parameter's levels still hold just the two values
  // of the click.
  momentary->OnCommand(42, 0, 0);
  EXPECT_EQ(held.levels, (std::vector<float>{1.0f, 0.0f}));
  EXPECT_EQ(heard, (std::vector<std::string>{"down", "up", "command 42"}));
}

}  // namespace

}  // namespace widgets_test
