/*
 * Drives a window tree by hand and checks who receives mouse, focus, timer and paint calls, first
 * with bare windows and then with visuals hosted on it. Recorder handlers note what reaches each
 * window, while the Swatch and Widget leaves stand for visuals without and with a window of their
 * own. Input, time and painting happen when a test asks for them, so the results are exact:
 * changes gather as invalid areas until tree.paint(), apart from RedrawChild(), which draws to the
 * tree's screen at once. The last test runs a whole panel view with a document behind it.
 */
#include "platform/ui/window_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/group.h"
#include "gui/paint_object.h"
#include "gui/wnd_ob.h"
#include "tests/gui/view_fixture.h"

namespace window_test {

using namespace gui_test;

namespace {

// What the panel shows where neither a box nor its frame lies.
constexpr ui::colour kWhite = ui::rgb(255, 255, 255);

// Fills its window and records what reaches it.
class Recorder : public ui::window_handler {
 public:
  explicit Recorder(ui::colour fill = 0) : fill_(fill) {}
  void on_paint(ui::canvas& dc) override {
    ++paints;
    // Fills the clip box, not the whole window, so a repaint touches just the area that was
    // invalid.
    dc.fill_rect(dc.clip_box(), fill_);
  }
  // The points arrive in the window's own coordinates, and may be negative under capture.
  void on_mouse(ui::mouse_event event, uint32_t, ui::point p) override { mice.push_back(p); }
  void on_timer(int32_t id) override { timers.push_back(id); }
  void on_focus(bool gained) override { focus.push_back(gained); }

  int paints = 0;
  std::vector<ui::point> mice;
  std::vector<int32_t> timers;
  std::vector<bool> focus;

 private:
  ui::colour fill_;
};

// A later window lies over an earlier one, so b gets the points it shares with a until a is
// raised. A hidden window is passed over, which hands the same point back to b.
TEST(WindowTree, MouseGoesToTheTopmostWindowUnderThePointOrToTheCapture) {
  ui::window_tree tree;
  Recorder back, front, inner;
  ui::window* a = tree.create(nullptr, {0, 0, 100, 100}, &back);
  ui::window* b = tree.create(nullptr, {50, 0, 150, 100}, &front);
  ui::window* c = tree.create(b, {10, 10, 30, 30}, &inner);
  tree.mouse(ui::mouse_event::left_down, 0, {60, 5});
  ASSERT_EQ(front.mice.size(), 1u);
  EXPECT_EQ(front.mice[0], (ui::point{10, 5}));
  // The child's corner is at 50 + 10, 0 + 10 in the tree, so 65,15 becomes 5,5.
  tree.mouse(ui::mouse_event::move, 0, {65, 15});  // inside the child, in its coordinates
  ASSERT_EQ(inner.mice.size(), 1u);
  EXPECT_EQ(inner.mice[0], (ui::point{5, 5}));
  tree.raise(a);
  tree.mouse(ui::mouse_event::move, 0, {60, 5});
  EXPECT_EQ(back.mice.size(), 1u);
  tree.show(a, false);
  tree.mouse(ui::mouse_event::move, 0, {60, 5});
  EXPECT_EQ(front.mice.size(), 2u);

  tree.set_capture(c);
  tree.mouse(ui::mouse_event::move, 0, {0, 200});  // far outside: still the capture's
  ASSERT_EQ(inner.mice.size(), 2u);
  // Measured from the child's corner at 60,10: 0 - 60 and 200 - 10.
  EXPECT_EQ(inner.mice[1], (ui::point{-60, 190}));
  tree.destroy(b);  // takes its child, and the capture, with it
  EXPECT_EQ(tree.capture(), nullptr);
  tree.mouse(ui::mouse_event::move, 0, {0, 200});
  EXPECT_EQ(inner.mice.size(), 2u);
}

// Time passes only in advance(), and a timer repeats until it is killed. One long advance must
// deliver each due time in order, as if it had been made in small steps.
TEST(WindowTree, TimersFireOnTheScriptedClockInDueOrder) {
  ui::window_tree tree;
  Recorder r;
  ui::window* w = tree.create(nullptr, {0, 0, 10, 10}, &r);
  tree.set_timer(w, 1, 100);
  tree.set_timer(w, 2, 250);
  tree.advance(99);
  EXPECT_TRUE(r.timers.empty());
  tree.advance(1);
  EXPECT_EQ(r.timers, (std::vector<int32_t>{1}));
  tree.advance(400);  // 200, 250, 300, 400, 500 (both)
  EXPECT_EQ(r.timers, (std::vector<int32_t>{1, 1, 2, 1, 1, 1, 2}));
  tree.kill_timer(w, 1);
  tree.set_timer(w, 2, 50);  // restarts from now
  // From 500 to 600 the new period is due at 550 and 600, two more than the seven before. The old
  // period would have been due at 750, outside this advance.
  tree.advance(100);
  EXPECT_EQ(r.timers.size(), 9u);
  tree.destroy(w);
  tree.advance(1000);  // a destroyed window's timers are gone
  EXPECT_EQ(r.timers.size(), 9u);
}

// The child covers 20 to 40 of its parent, which is 30 to 50 on the screen. A repaint of the
// parent draws over whatever lies there, so a child that meets the invalid area has to be painted
// again after it, and one away from it is left alone.
TEST(WindowTree, PaintsInvalidAreasParentsFirstAndChildrenOverThem) {
  ui::window_tree tree;
  Recorder parent(ui::rgb(255, 0, 0)), child(ui::rgb(0, 0, 255));
  ui::window* p = tree.create(nullptr, {10, 10, 110, 110}, &parent);
  ui::window* c = tree.create(p, {20, 20, 40, 40}, &child);
  ui::canvas screen(200, 200);
  tree.paint(screen);
  EXPECT_EQ(screen.pixel(15, 15), ui::rgb(255, 0, 0));
  EXPECT_EQ(screen.pixel(35, 35), ui::rgb(0, 0, 255));
  EXPECT_EQ(screen.pixel(5, 5), ui::rgb(0, 0, 0));
  tree.paint(screen);  // nothing is invalid any more
  EXPECT_EQ(parent.paints, 1);
  tree.invalidate(p, {50, 50, 60, 60});  // away from the child
  tree.paint(screen);
  EXPECT_EQ(parent.paints, 2);
  EXPECT_EQ(child.paints, 1);
  tree.invalidate(p, {25, 25, 35, 35});  // under the child: it is painted again over the parent
  tree.paint(screen);
  EXPECT_EQ(child.paints, 2);
  EXPECT_EQ(screen.pixel(36, 36), ui::rgb(0, 0, 255));
  // Hiding the child uncovers the parent, so that area has to become invalid without a call from
  // the test.
  tree.show(c, false);
  tree.paint(screen);
  EXPECT_EQ(screen.pixel(35, 35), ui::rgb(255, 0, 0));
}

// The window that loses the focus is told, too. When the focused window is destroyed the focus
// goes to no window, not back to the one that had it before.
TEST(WindowTree, FocusMovesWithNoticesAndLeavesWithTheWindow) {
  ui::window_tree tree;
  Recorder a, b;
  ui::window* wa = tree.create(nullptr, {0, 0, 10, 10}, &a);
  ui::window* wb = tree.create(nullptr, {0, 0, 10, 10}, &b);
  tree.set_focus(wa);
  tree.set_focus(wb);
  EXPECT_EQ(a.focus, (std::vector<bool>{true, false}));
  EXPECT_EQ(b.focus, (std::vector<bool>{true}));
  tree.destroy(wb);
  EXPECT_EQ(tree.focus(), nullptr);
}

// A leaf that fills itself and counts its draws.
class Swatch : public CPaintObject {
 public:
  explicit Swatch(ui::colour c) : colour_(c) {}
  void Paint(ui::canvas& dc) override {
    // Counts calls, not repaints: a draw in tiles calls Paint() once for each tile.
    ++draws;
    dc.fill_rect(GetLocalRect(), colour_);
  }
  std::string GetCaption() override { return "swatch tip"; }
  int draws = 0;

 private:
  ui::colour colour_;
};

// A window-backed leaf that opens its window when shown.
class Widget : public CWndOb {
 public:
  visual_size GetMinSize() override { return {20, 20}; }
  void Show() override {
    // The window has to exist before the base class shows it.
    CreateWindowOn(nullptr);
    CWndOb::Show();
  }
};

TEST(WindowVisuals, ImmediateRepaintGoesThroughHundredPixelTilesWithSiblingsOnTop) {
  ui::window_tree tree;
  ui::canvas screen(400, 300);
  // An immediate repaint has no canvas passed to it; this is the one it draws on.
  tree.set_screen(&screen);
  CViewHost host(tree, kViewPanel, {0, 0, 400, 300});
  Swatch wide(ui::rgb(0, 128, 0)), over(ui::rgb(200, 0, 0));
  wide.SetRectTo({10, 20, 260, 140});
  over.SetRectTo({250, 130, 270, 150});
  host.AddChild(&over, false);
  host.AddChild(&wide, false);  // behind "over"
  host.Show();
  host.RedrawChild(&wide);
  // The area is 250 by 120, so tiles of 100 make three columns and two rows.
  EXPECT_EQ(wide.draws, 6);  // three across, two down
  EXPECT_EQ(screen.pixel(10, 20), ui::rgb(0, 128, 0));
  EXPECT_EQ(screen.pixel(259, 139), ui::rgb(200, 0, 0));  // the sibling in front stays in front
  EXPECT_EQ(screen.pixel(260, 20), ui::rgb(0, 0, 0));     // nothing outside the child is copied
  Swatch empty(0);
  // No width, so there is no tile to draw and no sibling is drawn either.
  empty.SetRectTo({0, 0, 0, 50});
  host.AddChild(&empty, false);
  host.RedrawChild(&empty);
  EXPECT_EQ(wide.draws, 6);
}

TEST(WindowVisuals, TipsShowTheCaptionOnlyOfNodesWithTheTooltipFlag) {
  ui::window_tree tree;
  CViewHost host(tree, kViewPanel, {0, 0, 200, 100});
  Swatch tipped(0), plain(0);
  tipped.SetRectTo({0, 0, 50, 50});
  plain.SetRectTo({100, 0, 150, 50});
  tipped.SetFlags(kVisualTooltip, true);
  host.AddChild(&tipped, false);
  host.AddChild(&plain, false);
  host.Show();
  ui::window_tree::tool tip;
  ASSERT_TRUE(tree.tool_tip_at({10, 10}, tip));
  EXPECT_EQ(tip.text, "swatch tip");
  // A leaf has no window, so the tip belongs to the host's window and carries the leaf's area.
  EXPECT_EQ(tip.owner, host.GetCWnd());
  EXPECT_EQ(tip.area, (ui::rect{0, 0, 50, 50}));
  EXPECT_FALSE(tree.tool_tip_at({110, 10}, tip));
  EXPECT_FALSE(tree.tool_tip_at({60, 10}, tip));
}

// A window does not follow a plain group by itself: the group has to pass its move on. The widget
// lies 5,5 inside the group, so 10,10 gives 15,15, and the move by 100,50 gives 115,65.
TEST(WindowVisuals, MovingAPaintedGroupMovesTheWindowsInsideAndRepaintsBothAreas) {
  ui::window_tree tree;
  CViewHost host(tree, kViewPanel, {0, 0, 300, 200});
  Widget widget;  // outlives the group that holds it
  GroupLoose group;
  widget.SetRectTo({5, 5, 25, 25});
  group.AdoptChild(&widget);
  group.SetRectTo({10, 10, 60, 60});
  host.AddChild(&group, false);
  host.Show();
  ASSERT_NE(widget.GetCWnd(), nullptr);
  EXPECT_EQ(widget.GetCWnd()->get_rect(), (ui::rect{15, 15, 35, 35}));
  ui::canvas screen(300, 200);
  // Clears the invalid area of the first showing, so what is invalid later comes from the move.
  tree.paint(screen);
  group.MoveBy(100, 50);
  EXPECT_EQ(widget.GetCWnd()->get_rect(), (ui::rect{115, 65, 135, 85}));
  const ui::rect invalid = host.GetCWnd()->invalid_area();
  // The first pixel of the old place and the last one of the new, which now ends at 160,110.
  EXPECT_TRUE(ui::contains(invalid, {10, 10}));
  EXPECT_TRUE(ui::contains(invalid, {159, 109}));
  // The widget maps points through its window.
  EXPECT_EQ(widget.MapToScreen({1, 2}), (ui::point{116, 67}));
  group.Hide();
  EXPECT_EQ(widget.GetCWnd(), nullptr);  // hiding destroys the window
}

TEST_F(ViewFixture, ThePanelPaintsBoxesWithTheSelectionFrameOnlyInEditMode) {
  CUG* box = AddBox({36, 40, 76, 60});
  OpenView(kViewPanel);
  ui::canvas screen(400, 300);
  tree_.paint(screen);
  EXPECT_EQ(screen.pixel(50, 50), BoxFace::kColour);
  EXPECT_EQ(screen.pixel(30, 50), kWhite);
  Click(50, 50);
  tree_.paint(screen);
  // The selection frame shows beside the face, in the frame's right border column.
  EXPECT_EQ(screen.pixel(75, 40), CPaintObject::kFrameColour);
  // Drags by 40: the box from 36 to 76 now spans 76 to 116, so the frame's right column goes from
  // 75 to 115.
  Press(50, 50);
  Move(90, 50);
  Release(90, 50);
  tree_.paint(screen);
  EXPECT_EQ(screen.pixel(50, 50), kWhite);  // the old place is repainted
  EXPECT_EQ(screen.pixel(90, 50), BoxFace::kColour);
  // A plain module keeps no panel rectangle of its own: the frame has the place.
  EXPECT_EQ(ViewIn(host_->Children().front())->FindVisualOf(box)->GetRect().left, 76);
  EXPECT_EQ(screen.pixel(115, 40), CPaintObject::kFrameColour);
  document_.edit_enabled = false;
  // The flag is set directly in the document and invalidates nothing, so the test asks for the
  // repaint.
  host_->InvalidateArea(host_->GetLocalRect());
  tree_.paint(screen);
  EXPECT_TRUE(box->GetSelectedFlag());
  EXPECT_EQ(screen.pixel(115, 40), kWhite);  // selected, but no frame when locked
}

}  // namespace

}  // namespace window_test
