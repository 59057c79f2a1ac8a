// The module's title strip in its frame, the program box of a container with programs and the
// layout of the program-select strip.
#include "gui/ug_wnd_title.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/ctl_wnd.h"
#include "gui/bmp_ctrl.h"
#include "gui/my_edit.h"
#include "gui/owner_drawn_host.h"
#include "gui/patch_sel_decorator.h"
#include "tests/gui/view_fixture.h"

namespace module_title_test {

using namespace gui_test;

namespace {

// The one registered type the container asks for.
struct OnlyPatchSelect : module_type_lookup {
  Module_Info select{module_type_row{"Patch Select", "", 0, 0, nullptr, nullptr, kViewStructure, ""}, 990};
  const Module_Info* at_index(int32_t) const override { return nullptr; }
  const Module_Info* find_by_id_string(const std::string&) const override { return nullptr; }
  const Module_Info* find_by_name(const std::string& name) const override {
    return name == "Patch Select" ? &select : nullptr;
  }
  std::unique_ptr<CDocOb> create_doc_object_by_name(const std::string&) const override { return nullptr; }
};

class PanelCounting : public CContainer {
 public:
  using CContainer::CContainer;
  void OpenPanel() override { ++panels_opened; }
  int panels_opened = 0;
};

class Titles : public ViewFixture {
 protected:
  void TearDown() override {
    ViewFixture::TearDown();
    set_module_type_lookup(nullptr);
  }
  template <class Module = CUG>
  Module* AddModule(const char* type_name, doc_rect r) {
    types_.push_back(std::make_unique<Module_Info>(
        module_type_row{type_name, "", 0, 0, nullptr, nullptr, kViewPanel | kViewStructure, ""},
        950 + static_cast<int32_t>(types_.size())));
    auto* module = static_cast<Module*>(root_->AddChild(std::make_unique<Module>(types_.back().get())));
    module->SetRect(kViewStructure, r);
    module->SetRect(kViewPanel, r);
    return module;
  }
  std::vector<CVisualOb*> Rows(CMyView* view, CDocOb* module) {
    auto* frame = dynamic_cast<Ctl_Wnd*>(view->FindVisualOf(module));
    EXPECT_NE(frame, nullptr);
    return frame && frame->GetGroup() ? frame->GetGroup()->Children() : std::vector<CVisualOb*>{};
  }

  OnlyPatchSelect lookup_;
};

TEST_F(Titles, AStructureViewTitleFollowsTheModulesNameSelectionAndMute) {
  CUG* module = AddModule("Plain", {10, 10, 100, 60});
  CMyView* view = OpenView(kViewStructure);
  ASSERT_NE(view, nullptr);
  // The module's box may be built again on a change: its title is looked up each time.
  const auto title = [&]() -> CUGWndTitle* {
    const std::vector<CVisualOb*> rows = Rows(view, module);
    return rows.empty() ? nullptr : dynamic_cast<CUGWndTitle*>(rows.front());
  };
  ASSERT_NE(title(), nullptr);
  EXPECT_EQ(title()->GetText(), "Plain");
  EXPECT_EQ(title()->GetFontCategory(), "module_title");
  EXPECT_EQ(title()->GetStyle() & (CMyTextLabel::kStyleTransparent | CMyTextLabel::kStyleCentred), 0u);
  EXPECT_EQ(title()->GetTextColour(), CUGWndTitle::kInactiveCaptionText);

  module->SetSelected(true, false);
  ASSERT_NE(title(), nullptr);
  EXPECT_EQ(title()->GetTextColour(), CUGWndTitle::kActiveCaptionText);
  module->SetSelected(false, false);
  ASSERT_NE(title(), nullptr);
  EXPECT_EQ(title()->GetTextColour(), CUGWndTitle::kInactiveCaptionText);

  module->SetTitle("Osc A");
  ASSERT_NE(title(), nullptr);
  EXPECT_EQ(title()->GetText(), "Osc A");

  // The mute mark follows the flag, not the address the notification carries it at.
  const int32_t plain_width = title()->GetMinSize().cx;
  module->ToggleMute();
  ASSERT_NE(title(), nullptr);
  EXPECT_NE(title()->GetStyle() & CMyTextLabel::kStyleHelpIcon, 0u);
  EXPECT_EQ(title()->GetMinSize().cx, plain_width + CUGWndTitle::kIconSize);
  module->ToggleMute();
  ASSERT_NE(title(), nullptr);
  EXPECT_EQ(title()->GetStyle() & CMyTextLabel::kStyleHelpIcon, 0u);
}

TEST_F(Titles, OnThePanelTheTitleIsCentredAndAContainerWithProgramsShowsItsProgramBox) {
  auto* inner = AddModule<PanelCounting>("Container", {10, 10, 100, 60});
  CUG* plain = AddModule("Plain", {200, 10, 260, 40});
  CMyView* view = OpenView(kViewPanel);
  ASSERT_NE(view, nullptr);
  std::vector<CVisualOb*> rows = Rows(view, plain);
  ASSERT_EQ(rows.size(), 1u);
  auto* title = dynamic_cast<CUGWndTitle*>(rows.front());
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetFontCategory(), "control_label");
  EXPECT_EQ(title->GetStyle() & (CMyTextLabel::kStyleTransparent | CMyTextLabel::kStyleCentred),
            CMyTextLabel::kStyleTransparent | CMyTextLabel::kStyleCentred);
  EXPECT_EQ(title->GetIcon(), CUGWndTitle::kIconNone);

  // A container without programs has only its title (with the container icon).
  rows = Rows(view, inner);
  ASSERT_EQ(rows.size(), 1u);
  auto* container_title = dynamic_cast<CUGWndTitle*>(rows.front());
  ASSERT_NE(container_title, nullptr);
  EXPECT_EQ(container_title->GetIcon(), CUGWndTitle::kIconContainer);

  // With a "Patch Select" inside it, the program box follows the title.
  set_module_type_lookup(&lookup_);
  inner->AddChild(std::make_unique<CUG>(&lookup_.select));
  view = OpenView(kViewPanel);
  ASSERT_NE(view, nullptr);
  rows = Rows(view, inner);
  ASSERT_EQ(rows.size(), 2u);
  auto* box = dynamic_cast<CMyOwnerDrawn*>(rows[1]);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetMinSize(), (visual_size{128, 50}));
  ui::canvas screen(400, 300);
  tree_.paint(screen);
  const ui::point at = box->MapPointTo(host_.get(), {0, 0});
  // "  1 Patch 1" on the first line, "EDIT" below it, and the green arrow at the right.
  EXPECT_TRUE(has_ink(screen, {at.x, at.y, at.x + 100, at.y + 16}));
  EXPECT_TRUE(has_ink(screen, {at.x + 90, at.y + 20, at.x + 127, at.y + 36}));
  EXPECT_EQ(screen.pixel(at.x + 122, at.y + 4), ui::from_colorref(0x009B00));
  // A click on "EDIT" opens the container's panel; one on the first line does nothing.
  Click(at.x + 20, at.y + 4);
  EXPECT_EQ(inner->panels_opened, 0);
  Click(at.x + 120, at.y + 24);
  EXPECT_EQ(inner->panels_opened, 1);
}

class Strip : public ViewFixture {
 protected:
  // A strip on the root container (its "Program" and "Program Name"; no "Channel") around a
  // content of the size.
  // The strip and the content it holds go together, as when a view is taken down.
  struct strip_deleter {
    void operator()(CPatchSelDecorator* strip) const {
      strip->DeleteOwnedChildren();
      delete strip;
    }
  };
  std::unique_ptr<CPatchSelDecorator, strip_deleter> Make(visual_size content) {
    std::unique_ptr<CPatchSelDecorator, strip_deleter> strip(new CPatchSelDecorator(root_));
    auto* face = new BoxFace(content);
    face->SetFlags(kVisualOwned, true);
    strip->AddCell(face, 1, 0);
    return strip;
  }
  static std::vector<CVisualOb*> Items(CPatchSelDecorator& strip) {
    std::vector<CVisualOb*> items = strip.Children();
    items.pop_back();  // the content
    return items;
  }
};

TEST_F(Strip, ItemsLineUpOnLinesOf24PixelsAboveTheContent) {
  auto strip = Make({400, 100});
  std::vector<CVisualOb*> items = Items(*strip);
  // Arrows, name box, drop-down, "FILE" and " COPY"; no channel without the parameter.
  ASSERT_EQ(items.size(), 6u);
  EXPECT_NE(dynamic_cast<CMyBmpCtrl*>(items[0]), nullptr);
  EXPECT_NE(dynamic_cast<CMyEdit*>(items[2]), nullptr);
  EXPECT_EQ(dynamic_cast<CMyTextLabel*>(items[4])->GetText(), "FILE");
  EXPECT_EQ(dynamic_cast<CMyTextLabel*>(items[5])->GetText(), " COPY");
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->GetTabIndex(), static_cast<int32_t>(i));

  ui::rect r{0, 0, 400, 300};
  strip->SetRect(r);
  int32_t x = 0;
  for (CVisualOb* item : items) {
    const visual_size min = item->GetMinSize();
    EXPECT_EQ(item->GetRect(), (ui::rect{x, (24 - min.cy) / 2, x + min.cx, (24 - min.cy) / 2 + min.cy}));
    x += min.cx;
  }
  ASSERT_LT(x, 400);
  const int32_t bottom =
      std::max({items[0]->GetRect().bottom, items[2]->GetRect().bottom, items[4]->GetRect().bottom});
  EXPECT_EQ(strip->Children().back()->GetRect(), (ui::rect{0, bottom, 400, 300}));
  EXPECT_EQ(strip->GetMinSize(), (visual_size{400, 100 + bottom}));

  // A move keeps the layout.
  ui::rect moved{30, 40, 430, 340};
  strip->SetRect(moved);
  EXPECT_EQ(items[1]->GetRect().left, items[0]->GetMinSize().cx);
}

TEST_F(Strip, ItemsWiderThanTheContentWrapOntoFurtherLines) {
  auto strip = Make({1, 10});
  std::vector<CVisualOb*> items = Items(*strip);
  ui::rect r{0, 0, 1, 200};
  strip->SetRect(r);
  // Each item is wider than the panel, the first too: the first line stays empty.
  for (size_t i = 0; i < items.size(); ++i) {
    const visual_size min = items[i]->GetMinSize();
    EXPECT_EQ(items[i]->GetRect().top, 24 * static_cast<int32_t>(i + 1) + (24 - min.cy) / 2) << i;
    EXPECT_EQ(items[i]->GetRect().left, 0);
  }
}

}  // namespace

}  // namespace module_title_test
