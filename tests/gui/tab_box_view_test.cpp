#include "gui/tab_box_view.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/skin_info.h"
#include "gui/skin_font.h"
#include "gui/tab_box.h"
#include "tests/gui/view_fixture.h"

namespace tab_box_view_test {

using namespace gui_test;

namespace {

// A tab box at (16, 16, 216, 166) of the panel with the tabs "TAB1" and "TAB2"; a on the first,
// b on the second, c outside the box.
class TabBoxes : public ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    c_ = AddBox({256, 48, 296, 80});
    a_ = AddBox({24, 40, 64, 70});
    b_ = AddBox({104, 40, 144, 70});
    box_ = static_cast<CTabBox*>(root_->AddChild(std::make_unique<CTabBox>(nullptr)));
    box_->SetRect(kViewPanel, {16, 16, 216, 166});
    box_->AddTagged(a_, 0);
    box_->AddTagged(b_, 1);
    view_ = OpenView(kViewPanel);
    ASSERT_NE(view_, nullptr);
    wnd_ = dynamic_cast<CTabBoxWnd*>(view_->FindVisualOf(box_));
    ASSERT_NE(wnd_, nullptr);
  }

  ui::colour PixelAt(int x, int y) {
    ui::canvas screen(400, 300);
    host_->InvalidateArea(host_->GetLocalRect());
    tree_.paint(screen);
    return screen.pixel(x, y);
  }
  // Where a box at (l, t) of the tab box shows on screen.
  ui::colour FaceAt(int x, int y) { return PixelAt(16 + x, 16 + y); }
  int32_t FirstTabWidth() {
    const SkinFontInfo& font = *SkinInfo::BuiltInFontInfo();
    return ui::measure_text(skin::get_font_cache(font)->font, "TAB1").width + 6;
  }

  CUG* a_ = nullptr;
  CUG* b_ = nullptr;
  CUG* c_ = nullptr;
  CTabBox* box_ = nullptr;
  CMyView* view_ = nullptr;
  CTabBoxWnd* wnd_ = nullptr;
};

// A box that comes before its objects in the panel's order: the panel's own visuals of them,
// which the box takes away while the panel shows its children, are not shown afterwards.
TEST_F(ViewFixture, ABoxBeforeItsObjectsLeavesOneShownVisualOfEach) {
  // A child added later comes earlier in the container's order.
  CUG* a = AddBox({24, 40, 64, 70});
  auto* box = static_cast<CTabBox*>(root_->AddChild(std::make_unique<CTabBox>(nullptr)));
  box->SetRect(kViewPanel, {16, 16, 216, 166});
  box->AddTagged(a, 0);
  ASSERT_EQ(root_->GetChildren().front().get(), box);
  CMyView* view = OpenView(kViewPanel);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->FindVisualOf(a), nullptr);
  // Only the box's visual of the object watches it.
  EXPECT_EQ(a->GetWatcherList()->size(), 1u);
}

TEST_F(TabBoxes, ChoosingASecondTabShowsItsObjectsAndHidesTheFirstsOnes) {
  // The placed objects are the box's, not the panel's.
  EXPECT_EQ(view_->FindVisualOf(a_), nullptr);
  EXPECT_EQ(view_->FindVisualOf(b_), nullptr);
  EXPECT_EQ(wnd_->GetCurrentTab(), 0);
  EXPECT_EQ(FaceAt(24 + 5, 40 + 5), BoxFace::kColour);
  EXPECT_NE(FaceAt(104 + 5, 40 + 5), BoxFace::kColour);
  // The tab names: a press on the second one, just past the first's border.
  const int second = FirstTabWidth() + 1;
  EXPECT_EQ(wnd_->TabAt(FirstTabWidth()), 0);
  EXPECT_EQ(wnd_->TabAt(second), 1);
  EXPECT_EQ(wnd_->TabAt(2 * FirstTabWidth() + 50), -1);
  Click(16 + second, 16 + 5);
  EXPECT_EQ(wnd_->GetCurrentTab(), 1);
  EXPECT_NE(FaceAt(24 + 5, 40 + 5), BoxFace::kColour);
  EXPECT_EQ(FaceAt(104 + 5, 40 + 5), BoxFace::kColour);
  // Hidden objects are not hit either.
  EXPECT_EQ(view_->ChildAt(16 + 24 + 5, 16 + 40 + 5), wnd_);
  // The tab strip draws the current tab's name in its own colour.
  ui::canvas screen(400, 300);
  host_->InvalidateArea(host_->GetLocalRect());
  tree_.paint(screen);
  int current = 0, other = 0;
  for (int y = 16; y < 36; ++y)
    for (int x = 16; x < 216; ++x) {
      current += screen.pixel(x, y) == CTabBoxWnd::kCurrentTabColour;
      other += screen.pixel(x, y) == CTabBoxWnd::kOtherTabColour;
    }
  EXPECT_GT(current, 0);
  EXPECT_GT(other, 0);
  // Below the strip a press is the base behaviour: it selects the box.
  Click(16 + 180, 16 + 120);
  EXPECT_TRUE(box_->GetSelectedFlag());
}

TEST_F(TabBoxes, DraggingAnObjectInPutsItOnTheTabAndDraggingItOutGivesItBack) {
  Press(260, 60);
  Move(260 - 208, 60 + 64);
  Release(260 - 208, 60 + 64);
  EXPECT_EQ(view_->FindVisualOf(c_), nullptr);
  ASSERT_EQ(box_->GetTagged().size(), 3u);
  EXPECT_EQ(box_->GetTagged().back().object, c_);
  EXPECT_EQ(box_->GetTagged().back().tab, 0);
  EXPECT_EQ(PixelAt(60, 124), BoxFace::kColour);
  // Out again: back on the panel at the place it shows.
  Press(60, 124);
  Move(60 + 208, 124 - 64);
  ui::rect shown;
  for (CVisualOb* inner : wnd_->Children())
    if (inner->GetDocOb() == c_) shown = ui::offset(inner->GetRect(), 16, 16);
  EXPECT_GT(shown.left, 216);
  Release(60 + 208, 124 - 64);
  EXPECT_EQ(box_->GetTagged().size(), 2u);
  CVisualOb* back = view_->FindVisualOf(c_);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetRect(), shown);
  EXPECT_EQ(PixelAt(270, 60), BoxFace::kColour);
}

TEST_F(TabBoxes, AnObjectStickingOutOfTheBoxStaysOnThePanel) {
  Press(260, 60);
  Move(260 - 72, 60);
  Release(260 - 72, 60);
  EXPECT_EQ(box_->GetTagged().size(), 2u);
  EXPECT_NE(view_->FindVisualOf(c_), nullptr);
}

TEST_F(TabBoxes, DeletingTheBoxLeavesItsObjectsWhereTheyShow) {
  box_->Delete();
  for (CUG* placed : {a_, b_}) {
    CVisualOb* visual = view_->FindVisualOf(placed);
    ASSERT_NE(visual, nullptr);
    EXPECT_TRUE(visual->HasFlags(kVisualShown));
  }
  EXPECT_EQ(view_->FindVisualOf(a_)->GetRect(), (ui::rect{40, 56, 80, 86}));
  EXPECT_EQ(PixelAt(110 + 16, 50 + 16), BoxFace::kColour);
}

TEST_F(TabBoxes, APlacedObjectThatGoesTakesItsVisualWithIt) {
  b_->Delete();
  Click(16 + FirstTabWidth() + 1, 16 + 5);
  EXPECT_NE(FaceAt(104 + 5, 40 + 5), BoxFace::kColour);
  // Hiding and showing again keeps the tab that was shown.
  wnd_->Hide();
  wnd_->Show();
  EXPECT_EQ(wnd_->GetCurrentTab(), 1);
}

TEST_F(TabBoxes, ABoxPlacedInsideItselfIsNotShownThere) {
  // Only a damaged file can say so; showing it must not recurse.
  auto* other = static_cast<CTabBox*>(root_->AddChild(std::make_unique<CTabBox>(nullptr)));
  box_->AddTagged(box_, 0);
  box_->AddTagged(other, 0);
  other->AddTagged(box_, 0);
  wnd_->Hide();
  wnd_->Show();
  EXPECT_EQ(FaceAt(24 + 5, 40 + 5), BoxFace::kColour);
}

}  // namespace

}  // namespace tab_box_view_test
