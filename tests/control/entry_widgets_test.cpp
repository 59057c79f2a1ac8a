// The widgets the list and text entries build in their frame, and what the user does with them
// reaching the control's value.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/combo.h"
#include "controls/text.h"
#include "core/container.h"
#include "core/module_database.h"
#include "core/plug.h"
#include "gui/group.h"
#include "gui/my_button.h"
#include "gui/my_combobox.h"
#include "gui/my_edit.h"
#include "tests/gui/widget_fixture.h"

namespace {

class EntryWidgets : public gui_test::WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    registry_ = module_database::acquire("/tmp/ravelcord.so");
  }
  void TearDown() override {
    WidgetFixture::TearDown();
    holder_.reset();
    module_database::release();
  }

  template <class T>
  T* Add(const char* type_name) {
    return dynamic_cast<T*>(holder_->AddChild(registry_->create_doc_object_by_name(type_name)));
  }
  // The module's widgets built into a fresh frame shown in the host.
  std::vector<CVisualOb*> Build(CUG& module) {
    frame_ = new GroupLoose;
    module.BuildVisuals(*frame_);
    Place(frame_, {10, 10, 300, 100});
    return frame_->Children();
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
  EXPECT_EQ(combo->GetParameter(), static_cast<generic_parameter*>(choice));
  EXPECT_TRUE(combo->HasFlags(kVisualOwned));
  ASSERT_GE(combo->List().items().size(), 3u);

  const ui::rect face = combo->GetCWnd()->get_rect();
  const ui::point origin = combo->GetCWnd()->screen_origin();
  Click({origin.x + 5, origin.y + face.height() / 2});
  ASSERT_TRUE(combo->List().is_open());
  const ui::rect box = combo->List().list_window()->get_rect();
  const ui::rect row = combo->List().item_rect(2);
  Click({box.left + row.left + 5, box.top + (row.top + row.bottom) / 2});
  EXPECT_EQ(choice->GetValueInt(-1), combo->ItemValues()[2]);
  EXPECT_EQ(combo->List().selected(), 2);
}

TEST_F(EntryWidgets, AListEntryOfAnUnknownAppearanceBuildsNoWidgetButIsResizable) {
  auto* choice = Add<Ctl_Combo>("List Entry");
  choice->FindPlug("Appearance")->SetValueText("9");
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
  Click({origin.x + 3, origin.y + 3});
  Type("take.wav");
  Enter();
  EXPECT_EQ(entry->GetValueText(-1), "take.wav");

  // Wired to a file name, the edit box has a browse button beside it.
  CUG* recorder = Add<CUG>("Audio Out");
  holder_->AddLine(entry->FindPlug("Text Out"), recorder->FindPlug("File Name"));
  ASSERT_TRUE(entry->is_filename());
  widgets = Build(*entry);
  ASSERT_EQ(widgets.size(), 1u);
  auto* group = dynamic_cast<CGroup*>(widgets[0]);
  ASSERT_NE(group, nullptr);
  const std::vector<CVisualOb*> parts = group->Children();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_NE(dynamic_cast<CMyEdit*>(parts[0]), nullptr);
  auto* browse = dynamic_cast<CMyBrowseButton*>(parts[1]);
  ASSERT_NE(browse, nullptr);
  EXPECT_EQ(browse->GetParameter(), static_cast<generic_parameter*>(entry));
  EXPECT_EQ(browse->GetFileExtension(), "wav");
}

}  // namespace
