// The widgets the list and text entries build in their frame, and what the user does with them
// reaching the control's value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "controls/combo.h"
#include "controls/text.h"
#include "core/container.h"
#include "core/iterators.h"
#include "core/module_database.h"
#include "core/plug.h"
#include "gui/bmp_ctrl.h"
#include "gui/group.h"
#include "gui/my_button.h"
#include "gui/my_combobox.h"
#include "gui/my_edit.h"
#include "gui/my_text_label.h"
#include "gui/ug_wnd_title.h"
#include "tests/gui/widget_fixture.h"

namespace entry_widgets_test {

namespace {

// Fixture for widgets built from live modules. A test makes modules in holder_, wires and
// configures them, and then calls Build, because the appearance, the list and the starting value
// should be in place before the widgets are made. It then drives the widgets and reads the result
// back from the module.
class EntryWidgets : public gui_test::WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    registry_ = module_database::acquire("/tmp/ravelcord.so");
  }
  // Widgets point back at their module's parameter, as the GetParameter checks show, so the window
  // side is taken down before holder_ drops the modules. The registry that created the modules is
  // released last.
  void TearDown() override {
    WidgetFixture::TearDown();
    holder_.reset();
    module_database::release();
  }

  // holder_ keeps the module and the caller gets a plain pointer. The result is null when the
  // created module is not a T, and no test failure is recorded here for that.
  template <class T>
  T* Add(const char* type_name) {
    return dynamic_cast<T*>(holder_->AddChild(registry_->create_doc_object_by_name(type_name)));
  }
  // The module's widgets built into a fresh frame in the host, as a module's frame builds them
  // when shown, then shown; the module's title strip, which comes first, left out.
  std::vector<CVisualOb*> Build(CUG& module) {
    // The host takes the frame over, and frame_ only points at the latest one. A second Build in
    // the same test makes a new frame and redirects frame_, so widgets obtained earlier belong to
    // a different frame.
    frame_ = new GroupLoose;
    host_->AddOwnedChild(frame_, false);
    module.BuildVisuals(*frame_);
    frame_->SetRectTo({10, 10, 300, 200});
    frame_->Show();
    // This is a copy of the child list, so erasing the title below shortens only the returned
    // vector and leaves the frame's own children as they were.
    std::vector<CVisualOb*> widgets = frame_->Children();
    auto* title = widgets.empty() ? nullptr : dynamic_cast<CUGWndTitle*>(widgets.front());
    EXPECT_TRUE(title && title->GetModule() == &module);
    // The title check above is not fatal, so the first entry is dropped only when it really is a
    // title strip. Otherwise the list comes back whole and the caller's count fails.
    if (title) widgets.erase(widgets.begin());
    return widgets;
  }

  // A List Entry feeding an oscillator's waveform, in the appearance.
  Ctl_Combo* ListEntry(int appearance) {
    auto* choice = Add<Ctl_Combo>("List Entry");
    CUG* oscillator = Add<CUG>("Oscillator");
    // The entry takes its items from the plug it feeds, so the line has to exist before a test
    // reads the list or builds the widgets.
    holder_->AddLine(choice->FindPlug("Choice"), oscillator->FindPlug("Waveform"));
    choice->FindPlug("Appearance")->SetValueText(std::to_string(appearance));
    return choice;
  }
  // Copies the whole list so that tests can compare widgets by position with both the value and
  // the text of an item. An item's value need not equal its position, hence the comparisons with
  // items[i].value. Unsuitable for the huge list further down, where it would copy some two
  // billion entries.
  static std::vector<enum_entry> Items(const generic_parameter& parameter) {
    std::vector<enum_entry> items;
    it_enum_list it(parameter.get_list_spec());
    for (it.First(); !it.IsDone(); it.Next()) items.push_back(*it.CurrentItem());
    return items;
  }
  // Calls the control's handlers directly with a point just inside its corner, bypassing the
  // screen coordinates that Click works with. Both halves are sent, so a control that acts on
  // either the press or the release responds.
  static void Press(CMyBmpCtrl* control) {
    control->HandleLButtonDown(0, 1, 1);
    control->HandleLButtonUp(0, 1, 1);
  }
  // The widgets of a group's cells, in order.
  template <class Widget>
  static std::vector<Widget*> All(CVisualOb* group) {
    // Looks at direct children only and does not descend into nested groups. The LED test relies
    // on this to tell the step button, in the outer group, from the LEDs in the inner one.
    std::vector<Widget*> found;
    for (CVisualOb* child : group->Children())
      if (auto* widget = dynamic_cast<Widget*>(child)) found.push_back(widget);
    return found;
  }

  module_database* registry_ = nullptr;
  std::unique_ptr<CContainer> holder_ = std::make_unique<CContainer>(nullptr);
  GroupLoose* frame_ = nullptr;
};

TEST_F(EntryWidgets, AListEntryShownAsAComboBoxChoosesItsItemByClick) {
  auto* choice = Add<Ctl_Combo>("List Entry");
  CUG* oscillator = Add<CUG>("Oscillator");
  holder_->AddLine(choice->FindPlug("Choice"), oscillator->FindPlug("Waveform"));
  choice->FindPlug("Appearance")->SetValueText("0");
  const std::vector<CVisualOb*> widgets = Build(*choice);
  EXPECT_TRUE(frame_->HasFlags(kVisualResizable));
  ASSERT_EQ(widgets.size(), 1u);
  auto* combo = dynamic_cast<CMyCombobox*>(widgets[0]);
  ASSERT_NE(combo, nullptr);
  // The cast converts the entry to its generic_parameter base, so that both sides compare as the
  // same pointer type.
  EXPECT_EQ(combo->GetParameter(), static_cast<generic_parameter*>(choice));
  EXPECT_TRUE(combo->HasFlags(kVisualOwned));
  // The row clicked below has index 2, so the list needs at least three items.
  ASSERT_GE(combo->List().items().size(), 3u);

  const ui::rect face = combo->GetCWnd()->get_rect();
  const ui::point origin = combo->GetCWnd()->screen_origin();
  // The click goes through the screen, 5 pixels in from the left edge and halfway down the face,
  // so the origin must be in screen coordinates. It has to open the list before there is a row to
  // choose.
  Click({origin.x + 5, origin.y + face.height() / 2});
  ASSERT_TRUE(combo->List().is_open());
  const ui::rect box = combo->List().list_window()->get_rect();
  const ui::rect row = combo->List().item_rect(2);
  // The open list is a window of its own and item_rect is relative to it, so the window's corner
  // is added to reach the middle of row 2.
  Click({box.left + row.left + 5, box.top + (row.top + row.bottom) / 2});
  // The entry stores the item's value, while the list's selection is a row index. Both are checked
  // because the two may differ.
  EXPECT_EQ(choice->GetValueInt(-1), combo->ItemValues()[2]);
  EXPECT_EQ(combo->List().selected(), 2);
}

TEST_F(EntryWidgets, AButtonStackShowsTheChosenItemPressedAndAPressChoosesItsItem) {
  Ctl_Combo* choice = ListEntry(Ctl_Combo::kAppearanceButtonStack);
  const std::vector<enum_entry> items = Items(*choice);
  ASSERT_GE(items.size(), 3u);
  // The value is set before Build, so the check for the second button tests the state the widgets
  // start in and not a later update.
  choice->set_text(std::to_string(items[1].value));
  const std::vector<CVisualOb*> widgets = Build(*choice);
  ASSERT_EQ(widgets.size(), 1u);
  const std::vector<CMyBmpCtrl*> buttons = All<CMyBmpCtrl>(widgets[0]);
  const std::vector<CMyTextLabel*> labels = All<CMyTextLabel>(widgets[0]);
  ASSERT_EQ(buttons.size(), items.size());
  ASSERT_EQ(labels.size(), items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(buttons[i]->GetBitmapName(), "button_sm");
    EXPECT_TRUE(buttons[i]->IsLatching());
    // The tab index carries the item's value, which ties each button to its item even where values
    // and positions differ.
    EXPECT_EQ(buttons[i]->GetTabIndex(), items[i].value);
    // A pressed button reads 100 and a released one 0. With items[1] chosen, only index 1 may read
    // 100.
    EXPECT_EQ(buttons[i]->GetValue(), i == 1 ? 100.0f : 0.0f) << i;
    EXPECT_EQ(labels[i]->GetText(), items[i].text);
    EXPECT_EQ(labels[i]->GetTextColour(), 0x000000);
  }
  Press(buttons[2]);
  EXPECT_EQ(choice->GetValueInt(-1), items[2].value);
  EXPECT_EQ(buttons[2]->GetValue(), 100.0f);
  // The buttons latch independently, so the old one has to be released through the shared
  // parameter. Checking only the newly pressed button would miss two staying down.
  EXPECT_EQ(buttons[1]->GetValue(), 0.0f);
}

TEST_F(EntryWidgets, LedStacksLightTheCurrentItemOnlyAndTheirStepButtonMovesOnRoundTheEnd) {
  for (int appearance : {Ctl_Combo::kAppearanceLedStack, Ctl_Combo::kAppearanceLabeledLedStack}) {
    SCOPED_TRACE(appearance);
    Ctl_Combo* choice = ListEntry(appearance);
    const std::vector<enum_entry> items = Items(*choice);
    ASSERT_GE(items.size(), 2u);
    // Starting on the last item makes a single press of the step button exercise the wrap to the
    // first.
    choice->set_text(std::to_string(items.back().value));
    const std::vector<CVisualOb*> widgets = Build(*choice);
    ASSERT_EQ(widgets.size(), 1u);
    const std::vector<CMyBmpCtrl*> outer = All<CMyBmpCtrl>(widgets[0]);
    const std::vector<CGroup*> stacks = All<CGroup>(widgets[0]);
    // One button and one group at this level: the button steps through the list and the group
    // holds the LEDs, with labels only in the labelled appearance.
    ASSERT_EQ(outer.size(), 1u);
    ASSERT_EQ(stacks.size(), 1u);
    const std::vector<CMyBmpCtrl*> leds = All<CMyBmpCtrl>(stacks[0]);
    ASSERT_EQ(leds.size(), items.size());
    EXPECT_EQ(All<CMyTextLabel>(stacks[0]).size(),
              appearance == Ctl_Combo::kAppearanceLabeledLedStack ? items.size() : 0u);
    for (std::size_t i = 0; i < leds.size(); ++i) {
      EXPECT_EQ(leds[i]->GetBitmapName(), "led");
      EXPECT_TRUE(leds[i]->HasFlags(kVisualReadOnly));
      // The last LED is the lit one, since i + 1 equals the size only there. With seven items that
      // is index 6.
      EXPECT_EQ(leds[i]->GetValue(), i + 1 == leds.size() ? 100.0f : 0.0f) << i;
    }
    Press(leds[0]);  // an LED only shows
    EXPECT_EQ(choice->GetValueInt(-1), items.back().value);
    EXPECT_EQ(outer[0]->GetBitmapName(), "button_sm");
    Press(outer[0]);  // past the last item: the first
    EXPECT_EQ(choice->GetValueInt(-1), items.front().value);
    EXPECT_EQ(leds[0]->GetValue(), 100.0f);
  }
}

// Both appearances share one label, and the last button steps forward in each. Only the up/down
// form has a second button, placed first, that steps back.
TEST_F(EntryWidgets, SelectorsShowTheCurrentItemsTextAndStepThroughTheList) {
  struct Case {
    int appearance;
    std::vector<std::string> buttons;
  };
  for (const Case& c : {Case{Ctl_Combo::kAppearanceSelector, {"button_sm"}},
                        Case{Ctl_Combo::kAppearanceUpDownSelect, {"arrow_left", "arrow_right"}}}) {
    SCOPED_TRACE(c.appearance);
    Ctl_Combo* choice = ListEntry(c.appearance);
    const std::vector<enum_entry> items = Items(*choice);
    choice->set_text(std::to_string(items[0].value));
    const std::vector<CVisualOb*> widgets = Build(*choice);
    ASSERT_EQ(widgets.size(), 1u);
    const std::vector<CMyBmpCtrl*> buttons = All<CMyBmpCtrl>(widgets[0]);
    const std::vector<CMyTextLabel*> labels = All<CMyTextLabel>(widgets[0]);
    ASSERT_EQ(buttons.size(), c.buttons.size());
    ASSERT_EQ(labels.size(), 1u);
    for (std::size_t i = 0; i < buttons.size(); ++i) EXPECT_EQ(buttons[i]->GetBitmapName(), c.buttons[i]);
    EXPECT_EQ(labels[0]->GetFontCategory(), "selector_text");
    EXPECT_EQ(labels[0]->GetText(), choice->get_display_text());
    Press(buttons.back());  // the step on
    EXPECT_EQ(choice->GetValueInt(-1), items[1].value);
    // The label must follow every step, so its text is compared again with the entry's display
    // text after each change.
    EXPECT_EQ(labels[0]->GetText(), choice->get_display_text());
    // The forward press left the entry on item 1, so the first press back gives item 0 and the
    // second wraps to the last item.
    if (buttons.size() == 2) {
      Press(buttons[0]);  // and back
      Press(buttons[0]);  // round the start
      EXPECT_EQ(choice->GetValueInt(-1), items.back().value);
      EXPECT_EQ(labels[0]->GetText(), choice->get_display_text());
    }
  }
}

// An oscillator whose waveform list runs over two billion values, as a module's own list may.
class WideListModule : public CUG {
 public:
  using CUG::CUG;
  // The answer ignores both arguments, so every plug of this module that is asked gets the same
  // huge range.
  std::string GetPlugListSpec(CPlug2*, const std::string&) override { return "range 0,2000000000"; }
};

TEST_F(EntryWidgets, AHugeListBuildsWidgetsForItsFirstItemsOnly) {
  auto* choice = Add<Ctl_Combo>("List Entry");
  // Built by hand because the registry would make an ordinary module. It borrows the Oscillator's
  // type entry, which gives it the Waveform plug wired below.
  auto* wide = static_cast<CUG*>(
      holder_->AddChild(std::make_unique<WideListModule>(registry_->find_by_name("Oscillator"))));
  holder_->AddLine(choice->FindPlug("Choice"), wide->FindPlug("Waveform"));
  // Confirms that the range reaches the entry through the line. Without this, a short list could
  // make the count below meaningless.
  ASSERT_EQ(choice->get_list_spec(), "range 0,2000000000");
  choice->FindPlug("Appearance")->SetValueText(std::to_string(Ctl_Combo::kAppearanceButtonStack));
  const std::vector<CVisualOb*> widgets = Build(*choice);
  ASSERT_EQ(widgets.size(), 1u);
  // Building stops at 128 buttons. Without a cap, the stack would try to create one button and one
  // label for each of two billion values.
  EXPECT_EQ(All<CMyBmpCtrl>(widgets[0]).size(), 128u);
}

TEST(RotaryGeometry, OneColumnUntilTheListIsTooTallThenTwo) {
  // Six items at a font size of 10: one column, the rows spread to fill the circle.
  const rotary_geometry six = rotary_geometry_of(6, 10);
  EXPECT_FALSE(six.two_columns);
  // Six rows share 70 units, about 11.67 each. The five gaps between them span 58.33, and half of
  // that is the 29.17 checked next.
  EXPECT_DOUBLE_EQ(six.row_spacing, 70.0 / 6);
  EXPECT_DOUBLE_EQ(six.half_height, 175.0 / 6);
  // Five steps cover the whole sweep, from -asin(5/6) to +asin(5/6). The sine is the half height
  // over the radius: 29.17 over 35.
  EXPECT_DOUBLE_EQ(six.step * 5, 2 * std::asin(5.0 / 6));
  EXPECT_DOUBLE_EQ(six.start, -std::asin(5.0 / 6));
  // Twenty at 8: two columns of ten on a larger circle, the rows as they were.
  const rotary_geometry twenty = rotary_geometry_of(20, 8);
  EXPECT_TRUE(twenty.two_columns);
  EXPECT_EQ(twenty.per_column, 10);
  // Ten rows of 8 have nine gaps, 72 in all, so the half height is 36.
  EXPECT_DOUBLE_EQ(twenty.half_height, 36.0);
  EXPECT_DOUBLE_EQ(twenty.radius, 40.0);
  EXPECT_DOUBLE_EQ(twenty.row_spacing, 8.0);
  EXPECT_DOUBLE_EQ(twenty.step, std::numbers::pi / 10);
  // One item: no sweep.
  const rotary_geometry one = rotary_geometry_of(1, 10);
  EXPECT_EQ(one.step, 0.0);
  EXPECT_EQ(one.start, 0.0);
}

TEST_F(EntryWidgets, ARotarySwitchPlacesItsLabelsAroundTheKnob) {
  // The oscillator's seven waveforms at the built-in font size of 12 need two columns of three:
  // the right one top to bottom, then the left one bottom to top.
  Ctl_Combo* choice = ListEntry(Ctl_Combo::kAppearanceRotarySwitch);
  const std::vector<enum_entry> items = Items(*choice);
  ASSERT_EQ(items.size(), 7u);
  const rotary_geometry g = rotary_geometry_of(7, 12);
  ASSERT_TRUE(g.two_columns);
  ASSERT_EQ(g.per_column, 3);
  const std::vector<CVisualOb*> widgets = Build(*choice);
  ASSERT_EQ(widgets.size(), 1u);
  auto* loose = dynamic_cast<GroupLoose*>(widgets[0]);
  ASSERT_NE(loose, nullptr);
  const std::vector<CMyBmpCtrl*> knobs = All<CMyBmpCtrl>(loose);
  const std::vector<CMyTextLabel*> labels = All<CMyTextLabel>(loose);
  ASSERT_EQ(knobs.size(), 1u);
  EXPECT_EQ(knobs[0]->GetBitmapName(), "switch_rotary");
  ASSERT_EQ(labels.size(), items.size());
  // Every child was moved so that the group starts at 0, 0.
  int32_t left = 1 << 20, top = 1 << 20;
  // The minima start at 1 << 20, far beyond any position in this layout, so the first child always
  // replaces them. Leaders are included, since any child may be the leftmost or topmost.
  for (CVisualOb* child : loose->Children()) {
    left = std::min(left, child->GetRect().left);
    top = std::min(top, child->GetRect().top);
  }
  EXPECT_EQ(left, 0);
  EXPECT_EQ(top, 0);
  const ui::rect knob = knobs[0]->GetRect();
  const int32_t centre = (knob.left + knob.right) / 2;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i]->GetText(), items[i].text);
    EXPECT_EQ(labels[i]->GetFontCategory(), "switch_label");
  }
  // The first three labels form the right column. Tops grow downwards, so each must lie below the
  // one before.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_GT(labels[i]->GetRect().left, centre) << i;
    if (i > 0) {
      EXPECT_GT(labels[i]->GetRect().top, labels[i - 1]->GetRect().top) << i;
    }
  }
  // Two columns of three hold six of the seven items. Item 3 is the one left over: its side is not
  // checked, but item 4 must lie above it, and the left column climbs from there.
  for (std::size_t i = 4; i < 7; ++i) {
    EXPECT_LT(labels[i]->GetRect().right, centre) << i;
    EXPECT_LT(labels[i]->GetRect().top, labels[i - 1]->GetRect().top) << i;
  }
  // One leader per item besides the knob and the labels.
  EXPECT_EQ(loose->Children().size(), 1 + 2 * items.size());

  // Without text: the knob alone, turning over the same sweep.
  Ctl_Combo* bare = ListEntry(Ctl_Combo::kAppearanceRotaryNoText);
  const std::vector<CVisualOb*> alone = Build(*bare);
  ASSERT_EQ(alone.size(), 1u);
  auto* only = dynamic_cast<CMyBmpCtrl*>(alone[0]);
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(only->GetBitmapName(), "switch_rotary");
  EXPECT_EQ(only->GetTabIndex(), 1);
}

TEST_F(EntryWidgets, AListEntryOfAnUnknownAppearanceBuildsNoWidgetButIsResizable) {
  auto* choice = Add<Ctl_Combo>("List Entry");
  choice->FindPlug("Appearance")->SetValueText("9");
  // Build has already removed the title strip, so an empty result means the entry itself added
  // nothing. The frame must still be marked resizable.
  EXPECT_TRUE(Build(*choice).empty());
  EXPECT_TRUE(frame_->HasFlags(kVisualResizable));
}

TEST_F(EntryWidgets, ATextEntryTypesIntoTheCurrentProgramAndOffersABrowseButtonForFileNames) {
  auto* entry = Add<Ctl_Text>("Text Entry");
  std::vector<CVisualOb*> widgets = Build(*entry);
  ASSERT_EQ(widgets.size(), 1u);
  auto* edit = dynamic_cast<CMyEdit*>(widgets[0]);
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->HasFlags(kVisualStretchWidth));

  const ui::point origin = edit->GetCWnd()->screen_origin();
  // The click gives the edit box the focus that Type needs, and Enter commits the text to the
  // entry before it is read back.
  Click({origin.x + 3, origin.y + 3});
  Type("take.wav");
  Enter();
  EXPECT_EQ(entry->GetValueText(-1), "take.wav");

  // Wired to a file name, the edit box has a browse button beside it.
  CUG* recorder = Add<CUG>("Audio Out");
  holder_->AddLine(entry->FindPlug("Text Out"), recorder->FindPlug("File Name"));
  // The file name state comes from the plug at the other end of the line, so the entry must be
  // wired before the second Build for the browse button to appear.
  ASSERT_TRUE(entry->is_filename());
  widgets = Build(*entry);
  ASSERT_EQ(widgets.size(), 1u);
  auto* group = dynamic_cast<CGroup*>(widgets[0]);
  ASSERT_NE(group, nullptr);
  const std::vector<CVisualOb*> parts = group->Children();
  // The order matters: the edit box comes first and the browse button second.
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_NE(dynamic_cast<CMyEdit*>(parts[0]), nullptr);
  auto* browse = dynamic_cast<CMyBrowseButton*>(parts[1]);
  ASSERT_NE(browse, nullptr);
  EXPECT_EQ(browse->GetParameter(), static_cast<generic_parameter*>(entry));
  EXPECT_EQ(browse->GetFileExtension(), "wav");
}

}  // namespace

}  // namespace entry_widgets_test
