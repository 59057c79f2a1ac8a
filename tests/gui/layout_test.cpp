#include "gui/group.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/gui/view_fixture.h"

namespace layout_test {

namespace {

// A leaf of a fixed minimum size.
class Leaf : public CPaintObject {
 public:
  Leaf(int32_t cx, int32_t cy, uint32_t flags = 0) : min_{cx, cy} { SetFlags(flags, true); }
  visual_size GetMinSize() override { return min_; }

 private:
  visual_size min_;
};

TEST(GridLayout, MinimumSizeCountsEveryGapAndChildrenSitInTheirCells) {
  CGroup empty;
  EXPECT_EQ(empty.GetMinSize(), (visual_size{0, 0}));

  Leaf only(50, 20), tall(10, 30);  // the group manages, not owns, its cells: they outlive it
  CGroup group;
  group.AddCell(&only, 0, 0);
  EXPECT_EQ(group.GetMinSize(), (visual_size{52, 24}));
  group.SetSpacing(0, 0);
  EXPECT_EQ(group.GetMinSize(), (visual_size{50, 20}));
  group.SetRectTo({0, 0, 50, 20});
  EXPECT_EQ(only.GetRect(), (ui::rect{0, 0, 50, 20}));
  // A taller neighbour makes the row taller: the child is centred in it.
  group.AddCell(&tall, 0, 1);
  group.SetRectTo({0, 0, 60, 30});
  EXPECT_EQ(only.GetRect(), (ui::rect{0, 5, 50, 25}));
  EXPECT_EQ(tall.GetRect(), (ui::rect{50, 0, 60, 30}));
}

TEST(GridLayout, CellsFollowColumnsAndRowsWithGapsAndFlags) {
  // Row 0: a (30x10), b (20x16, centred); row 2 (row 1 empty): c (10x10, stretched across).
  Leaf a(30, 10), b(20, 16, kVisualCentred), c(10, 10, kVisualStretchWidth);
  CGroup group;
  group.AddCell(&a, 0, 0);
  group.AddCell(&b, 0, 1);
  group.AddCell(&c, 2, 1);
  EXPECT_EQ(group.GetRowCount(), 3);
  // Columns 30 and 20, each + 2; rows 16, 0 and 10, each + 4.
  EXPECT_EQ(group.GetMinSize(), (visual_size{54, 38}));
  ui::rect r{5, 5, 5 + 74, 5 + 38};  // 20 spare pixels go to column 1, c's column
  group.SetRect(r);
  EXPECT_EQ(a.GetRect(), (ui::rect{0, 3, 30, 13}));
  EXPECT_EQ(b.GetRect(), (ui::rect{32 + 10, 0, 32 + 30, 16}));
  EXPECT_EQ(c.GetRect(), (ui::rect{32, 24, 32 + 40, 34}));

  ui::rect small{0, 0, 10, 10};
  group.SetRect(small);
  EXPECT_EQ(small, (ui::rect{0, 0, 54, 38}));  // the caller's rectangle grew to the minimum
}

TEST(GridLayout, OnlyTheColumnOfTheLastStretchCellStretches) {
  Leaf first(10, 10, kVisualStretchWidth), last(10, 10, kVisualStretchWidth);
  CGroup group;
  group.SetSpacing(0, 0);
  group.AddCell(&first, 0, 0);
  group.AddCell(&last, 0, 1);
  group.SetRectTo({0, 0, 50, 10});
  EXPECT_EQ(first.GetRect(), (ui::rect{0, 0, 10, 10}));
  EXPECT_EQ(last.GetRect(), (ui::rect{10, 0, 50, 10}));
}

TEST(GridLayout, RemovingAChildThroughTheIteratorDropsItsCell) {
  Leaf a(10, 10), b(40, 10);
  CGroup group;
  group.AddCell(&a, 0, 0);
  group.AddCell(&b, 0, 1);
  group.RemoveChild(&b);
  EXPECT_EQ(group.GetMinSize(), (visual_size{12, 14}));
  EXPECT_EQ(group.Children(), std::vector<CVisualOb*>{&a});
  EXPECT_EQ(b.GetParent(), nullptr);
}

TEST(GridLayout, HitOnlyThroughChildren) {
  Leaf a(10, 10);
  CGroup group;
  group.AddCell(&a, 0, 0);
  group.SetRectTo({0, 0, 100, 100});
  EXPECT_TRUE(group.HitTest(5, 5));
  EXPECT_FALSE(group.HitTest(50, 50));
  EXPECT_EQ(group.ChildAt(5, 5), &a);
}

TEST(LooseLayout, ChildrenKeepTheirPlaceAndTakeTheirMinimumSize) {
  auto a = std::make_unique<Leaf>(20, 10);
  auto b = std::make_unique<Leaf>(5, 30);
  a->SetRectTo({1010, 1040, 1011, 1041});
  b->SetRectTo({1100, 1005, 1101, 1006});
  GroupLoose loose;
  loose.AdoptChild(a.get());
  loose.AdoptChild(b.get());
  EXPECT_EQ(loose.GetMinSize(), (visual_size{1105, 1050}));
  loose.SetRectTo({0, 0, 10, 10});
  EXPECT_EQ(a->GetRect(), (ui::rect{1010, 1040, 1030, 1050}));
  // Far-off children move back by 999 only.
  loose.NormaliseOrigin();
  EXPECT_EQ(a->GetRect().left, 11);
  EXPECT_EQ(b->GetRect().top, 6);
  loose.NormaliseOrigin();
  EXPECT_EQ(a->GetRect(), (ui::rect{0, 35, 20, 45}));
  EXPECT_EQ(b->GetRect().left, 90);
  EXPECT_EQ(b->GetRect().top, 0);
}

TEST(Border, AddsItsWidthAroundTheGroup) {
  Leaf only(50, 20);
  auto* group = new CGroup;
  group->AddCell(&only, 0, 0);
  CBorder border;
  border.AddOwnedChild(group, false);
  EXPECT_EQ(border.GetMinSize(), (visual_size{53, 25}));
  border.SetFlags(kVisualResizable, true);
  EXPECT_EQ(border.GetMinSize(), (visual_size{55, 27}));
  ui::rect r{10, 10, 20, 20};
  border.SetRect(r);
  EXPECT_EQ(r, (ui::rect{10, 10, 65, 37}));
  EXPECT_EQ(group->GetRect(), (ui::rect{0, 0, 52, 24}));
  border.Show();
  border.Hide();  // the owned group goes with the hide
  EXPECT_EQ(border.GetGroup(), nullptr);
  EXPECT_EQ(only.GetParent(), nullptr);
}

TEST(GridLayout, DrawsLinesBetweenRowsAndColumnsOnlyWhenAsked) {
  Leaf a(10, 10), b(10, 10);
  CGroup group;
  group.AddCell(&a, 0, 0);
  group.AddCell(&b, 1, 1);
  group.SetRectTo({0, 0, 24, 28});
  ui::canvas target(30, 30, ui::rgb(255, 255, 255));
  ui::canvas& dc = target;
  group.Draw(dc);
  EXPECT_EQ(target.pixel(11, 5), ui::rgb(255, 255, 255));
  group.SetLines(true, true);
  group.Draw(dc);
  // Half the row gap (2) before each row's end: y = 14 - 2; x = 12 - 2 for the first column.
  EXPECT_EQ(target.pixel(5, 12), CGroup::kLineColour);
  EXPECT_EQ(target.pixel(10, 5), CGroup::kLineColour);
  EXPECT_EQ(target.pixel(5, 11), ui::rgb(255, 255, 255));
}

}  // namespace

}  // namespace layout_test
