/*
 * Drives a scrolling frame through a window tree that takes mouse, wheel and timer input and
 * paints into a canvas the tests read back. Open builds a host holding the frame, which holds the
 * panel; it must run first, and Add then puts objects into that panel. The tests call the frame
 * directly or send input through the tree, then compare scroll origin, bar ranges, pixels or
 * window rectangles. The expected numbers rest on bars 16 pixels thick, a line step of 10 and a
 * last position of maximum - page + 1.
 */
#include "gui/scroll_decorator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/doc_ob.h"
#include "gui/client_view.h"
#include "platform/ui/window_tree.h"
#include "tests/gui/view_fixture.h"

namespace scroll_decorator_test {

namespace {

constexpr ui::colour kRed = ui::rgb(255, 0, 0);

// A filled rectangle; in drag mode it takes the mouse and asks its window to auto-scroll.
class Patch : public CPaintObject {
 public:
  Patch(ui::rect r, ui::colour colour) : colour_(colour) { SetRectTo(r); }
  void Paint(ui::canvas& dc) override { dc.fill_rect(GetLocalRect(), colour_); }
  // The capture keeps moves coming after the pointer has left the patch: the drag test presses at
  // y 120 and then moves to y 5 and 277, outside its rows.
  void HandleLButtonDown(uint32_t, int, int) override { CaptureMouse(); }
  void HandleMouseMove(uint32_t, int, int) override {
    if (CWndOb* window = GetWindowAncestor()) window->AutoScroll({});
  }
  void HandleLButtonUp(uint32_t, int, int) override { ReleaseMouse(); }

 private:
  ui::colour colour_;
};

// A patch that shows a tool tip.
class TippedPatch : public Patch {
 public:
  TippedPatch(ui::rect r, ui::colour colour) : Patch(r, colour) { SetFlags(kVisualTooltip, true); }
  std::string GetCaption() override { return "tip"; }
};

// A window-backed leaf, which takes no wheel itself.
class Widget : public CWndOb {
 public:
  explicit Widget(ui::rect r) { SetRectTo(r); }
  void Show() override {
    // The window is made here, ahead of the base class's Show, and not in the constructor, so a
    // test can look for it only once the widget has been shown.
    CreateWindowOn(nullptr);
    CWndOb::Show();
  }
};

// A panel of a given minimum size, white, holding patches.
class Panel : public CPaintObject {
 public:
  explicit Panel(visual_size min) : min_(min) {}
  ~Panel() override {
    Panel::Hide();
    while (!children_.empty()) {
      CVisualOb* child = children_.back();
      // The entry leaves the list before its object is detached and deleted, so children_ holds no
      // dangling pointer if the child's teardown comes back to the panel.
      children_.pop_back();
      child->SetParent(nullptr);
      delete child;
    }
  }
  std::unique_ptr<it_visual_ob> NewChildIterator() override {
    return std::make_unique<it_visual_ob_list>(children_);
  }
  visual_size GetMinSize() override { return min_; }
  // Read from a plain field, so changing it notifies nobody; a test that does so calls
  // UpdateScrollBars itself.
  bool IsEditMode() override { return editing; }
  void Paint(ui::canvas& dc) override { dc.fill_rect(GetLocalRect(), ui::rgb(255, 255, 255)); }
  bool editing = false;

 private:
  visual_size min_;
  std::vector<CVisualOb*> children_;
};

class ScrollFrame : public testing::Test {
 protected:
  // A frame of w x h at 0,0 of a host, holding a panel of the minimum size.
  void Open(visual_size min, int w, int h, int32_t mode = ScrollDecorator::kSizeMinimum, bool editing = false) {
    // On a second Open in one test the new host is built before the assignment destroys the old
    // one. frame_ and panel_ are replaced as well, so pointers and bar references taken earlier
    // must not be used again.
    host_ = std::make_unique<CViewHost>(tree_, kViewPanel, ui::rect{0, 0, w, h});
    frame_ = new ScrollDecorator;
    panel_ = new Panel(min);
    panel_->editing = editing;
    frame_->AddOwnedChild(panel_, false);
    frame_->SetSizeMode(mode);
    host_->AddOwnedChild(frame_, false);
    frame_->SetRectTo({0, 0, w, h});
    host_->Show();
  }
  template <class T>
  T* Add(T* child) {
    panel_->AddChild(child, false);
    // By the time a test adds a child, host_->Show() has already run, so the child is shown here.
    if (panel_->HasFlags(kVisualShown)) child->Show();
    return child;
  }
  Patch* AddPatch(ui::rect r) { return Add(new Patch(r, kRed)); }
  ui::colour PixelAt(int x, int y) {
    ui::canvas screen(host_->GetRect().width(), host_->GetRect().height());
    // The canvas is new on each call, so the top-level windows are invalidated to get the whole
    // picture and not just what changed since the last paint.
    for (ui::window* w : tree_.top_level()) tree_.invalidate(w);
    tree_.paint(screen);
    return screen.pixel(x, y);
  }
  int32_t X() { return frame_->GetScrollOrigin().x; }
  int32_t Y() { return frame_->GetScrollOrigin().y; }

  // Declared before host_ and so destroyed after it, because the host is built on this tree.
  ui::window_tree tree_;
  std::unique_ptr<CViewHost> host_;
  ScrollDecorator* frame_ = nullptr;
  Panel* panel_ = nullptr;
};

// The figures fit a page of a quarter of the overflow, rounded down, and a maximum of overflow
// plus page: 500 in 400 overflows by 100, giving 25 and 125. For 410 by 500 the vertical bar
// leaves 384 columns, so the overflow is 26, giving 6 and 32, while the height still counts as
// 300, giving 50 and 250. A bar that is not shown has 0 for both.
TEST_F(ScrollFrame, RangesFollowTheOverflowAndShowOnlyTheBarsNeeded) {
  struct Case {
    visual_size content;
    bool horizontal, vertical;
    int32_t h_page, h_max, v_page, v_max;
  } cases[] = {
      {{500, 200}, true, false, 25, 125, 0, 0},
      {{300, 200}, false, false, 0, 0, 0, 0},
      // Over the width by less than a bar: no horizontal bar, but the vertical one eats the width.
      {{410, 500}, true, true, 6, 32, 50, 250},
      {{400, 310}, false, true, 0, 0, 2, 12},
  };
  for (const Case& c : cases) {
    Open(c.content, 400, 300);
    SCOPED_TRACE(testing::Message() << c.content.cx << "x" << c.content.cy);
    const auto& h = frame_->GetBar(ScrollDecorator::kHorizontal);
    const auto& v = frame_->GetBar(ScrollDecorator::kVertical);
    EXPECT_EQ(h.shown, c.horizontal);
    EXPECT_EQ(v.shown, c.vertical);
    EXPECT_EQ(h.page, c.h_page);
    EXPECT_EQ(h.maximum, c.h_max);
    EXPECT_EQ(v.page, c.v_page);
    EXPECT_EQ(v.maximum, c.v_max);
  }
}

TEST_F(ScrollFrame, LinePageAndThumbStepsStayInTheRange) {
  Open({500, 200}, 400, 300);
  using SD = ScrollDecorator;
  frame_->OnScroll(SD::kHorizontal, SD::kLineDown, 0);
  EXPECT_EQ(X(), 10);
  frame_->OnScroll(SD::kHorizontal, SD::kPageDown, 0);
  EXPECT_EQ(X(), 34);  // the page less one pixel
  frame_->OnScroll(SD::kHorizontal, SD::kThumbTrack, 100);
  EXPECT_EQ(X(), 100);
  // Of the two thumb messages the tracking one moves the content; this one leaves it at 100.
  frame_->OnScroll(SD::kHorizontal, SD::kThumbPosition, 3);
  EXPECT_EQ(X(), 100);
  // 100 + 24 would be 124, but the last position is 125 - 25 + 1 = 101.
  frame_->OnScroll(SD::kHorizontal, SD::kPageDown, 0);
  EXPECT_EQ(X(), 101);
  frame_->OnScroll(SD::kHorizontal, SD::kLineDown, 0);
  EXPECT_EQ(X(), 101);
  // The page up gives 101 - 24 = 77, which goes unchecked; the negative track position is then
  // raised to 0.
  frame_->OnScroll(SD::kHorizontal, SD::kPageUp, 0);
  frame_->OnScroll(SD::kHorizontal, SD::kThumbTrack, -50);
  EXPECT_EQ(X(), 0);
  // No vertical range: nothing moves.
  frame_->OnScroll(SD::kVertical, SD::kLineDown, 0);
  EXPECT_EQ(Y(), 0);
}

TEST_F(ScrollFrame, WheelStopsOnePixelShortOfTheEndWhereTheArrowGoes) {
  Open({380, 500}, 400, 300);
  // oy = 200: page 50, maximum 250, the thumb's end 201.
  frame_->OnMouseWheel(-120);
  EXPECT_EQ(Y(), 120);
  // 120 + 120 = 240 is cut to 200, so a third turn has nowhere to go.
  frame_->OnMouseWheel(-120);
  EXPECT_EQ(Y(), 200);
  frame_->OnMouseWheel(-120);
  EXPECT_EQ(Y(), 200);
  // The bottom arrow of the bar, at the window's right edge.
  tree_.mouse(ui::mouse_event::left_down, 0, {392, 295});
  tree_.mouse(ui::mouse_event::left_up, 0, {392, 295});
  EXPECT_EQ(Y(), 201);
  frame_->OnMouseWheel(240);
  EXPECT_EQ(Y(), 0);
}

TEST_F(ScrollFrame, TheWheelOverAWindowInsideTheFrameGoesUpToTheFrame) {
  Open({380, 500}, 400, 300);
  Widget* widget = Add(new Widget({20, 20, 60, 60}));
  // Makes sure the widget's own window lies under the pointer; otherwise the wheel would reach the
  // frame directly and the test would prove nothing.
  ASSERT_EQ(tree_.window_at({30, 30}), widget->GetCWnd());
  tree_.wheel(-120, 0, {30, 30});
  EXPECT_EQ(Y(), 120);
  tree_.wheel(120, 0, {200, 200});  // over the frame's own window
  EXPECT_EQ(Y(), 0);
  tree_.wheel(-120, 0, {500, 500});  // over no window
  EXPECT_EQ(Y(), 0);
}

TEST_F(ScrollFrame, AToolsAreaFollowsTheScrollPosition) {
  Open({380, 500}, 400, 300);
  Add(new TippedPatch({20, 200, 60, 240}, kRed));
  // Content rows 200 to 240 less a scroll of 120 give 80 to 120, so the point 30, 90 hits the tool
  // only at its scrolled place.
  frame_->OnMouseWheel(-120);
  ui::window_tree::tool tip;
  ASSERT_TRUE(tree_.tool_tip_at({30, 90}, tip));
  EXPECT_EQ(tip.text, "tip");
  EXPECT_EQ(tip.area, (ui::rect{20, 80, 60, 120}));
}

TEST_F(ScrollFrame, AScrolledPanelShowsTheFarPartAndRoutesClicksThere) {
  Open({800, 200}, 400, 300);
  Patch* far = AddPatch({600, 20, 640, 60});
  EXPECT_NE(PixelAt(250, 40), kRed);
  // Content column 600 lands at 600 - 360 = 240, so x 250 hits the patch and x 239 is the last
  // white column before it.
  frame_->OnScroll(ScrollDecorator::kHorizontal, ScrollDecorator::kThumbTrack, 360);
  EXPECT_EQ(X(), 360);
  EXPECT_EQ(PixelAt(250, 40), kRed);
  EXPECT_EQ(PixelAt(239, 40), ui::rgb(255, 255, 255));
  tree_.mouse(ui::mouse_event::left_down, 0, {250, 40});
  EXPECT_EQ(frame_->GetCaptureObject(), far);
  tree_.mouse(ui::mouse_event::left_up, 0, {250, 40});
  // The bar shows below the panel.
  EXPECT_EQ(PixelAt(200, 292), ScrollDecorator::kTrackColour);
}

TEST_F(ScrollFrame, ChildrenModeScrollsOnlyWhatTheChildrenCoverOutsideEditing) {
  Open({1000, 1000}, 400, 300, ScrollDecorator::kSizeChildren);
  // The patch ends at 380, 280, inside 400 by 300, so the panel's minimum of 1000 does not count
  // until editing is on.
  AddPatch({10, 10, 380, 280});
  frame_->UpdateScrollBars();
  EXPECT_FALSE(frame_->GetBar(ScrollDecorator::kHorizontal).shown);
  EXPECT_FALSE(frame_->GetBar(ScrollDecorator::kVertical).shown);
  panel_->editing = true;
  frame_->UpdateScrollBars();
  EXPECT_TRUE(frame_->GetBar(ScrollDecorator::kHorizontal).shown);
  EXPECT_TRUE(frame_->GetBar(ScrollDecorator::kVertical).shown);
}

TEST_F(ScrollFrame, FrameModeAndPropertyPageMinimumSize) {
  Open({1000, 1000}, 400, 300, ScrollDecorator::kSizeFrame);
  EXPECT_FALSE(frame_->GetBar(ScrollDecorator::kVertical).shown);
  EXPECT_EQ(frame_->GetMinSize(), (visual_size{16, 16}));
  // Each side is capped at 1000, and a side over the cap adds 16 to the other one for its bar:
  // 1200 by 300 gives 1000 by 316. Exactly 1000 needs no bar.
  frame_->SetSizeMode(ScrollDecorator::kSizePropertyPage);
  EXPECT_EQ(frame_->GetMinSize(), (visual_size{1000, 1000}));
  Open({1200, 300}, 400, 300, ScrollDecorator::kSizePropertyPage);
  EXPECT_EQ(frame_->GetMinSize(), (visual_size{1000, 316}));
  Open({1200, 1100}, 400, 300, ScrollDecorator::kSizePropertyPage);
  EXPECT_EQ(frame_->GetMinSize(), (visual_size{1016, 1016}));
}

TEST_F(ScrollFrame, ADragRestingNearAnEdgeScrollsTenPixelsPerTick) {
  Open({800, 800}, 400, 300, ScrollDecorator::kSizeMinimum, true);
  AddPatch({180, 100, 220, 140});
  tree_.mouse(ui::mouse_event::left_down, 0, {200, 120});
  tree_.advance(50);
  EXPECT_EQ(X(), 0);  // not near an edge
  EXPECT_EQ(Y(), 0);
  tree_.mouse(ui::mouse_event::move, 0, {200, 5});
  tree_.advance(50);
  EXPECT_EQ(Y(), 0);  // already at the top
  // The edge is that of the area beside the bars (284 high).
  tree_.mouse(ui::mouse_event::move, 0, {200, 277});
  // Three ticks of 50 at 10 pixels each; y 277 is 7 rows from the edge at 284.
  tree_.advance(150);
  EXPECT_EQ(Y(), 30);
  tree_.mouse(ui::mouse_event::move, 0, {378, 100});
  EXPECT_EQ(X(), 0);  // a move alone does not scroll
  tree_.advance(50);
  EXPECT_EQ(X(), 10);
  // Released at the same spot near the edge, so only the end of the drag can explain why two more
  // ticks scroll nothing.
  tree_.mouse(ui::mouse_event::left_up, 0, {378, 100});
  tree_.advance(100);
  EXPECT_EQ(X(), 10);
  EXPECT_EQ(Y(), 30);
  // Outside edit mode a press starts no timer.
  panel_->editing = false;
  tree_.mouse(ui::mouse_event::left_down, 0, {200, 277});
  tree_.advance(100);
  EXPECT_EQ(Y(), 30);
  tree_.mouse(ui::mouse_event::left_up, 0, {200, 277});
}

TEST_F(ScrollFrame, WindowsInTheContentScrollWithIt) {
  Open({800, 600}, 200, 150);
  auto* inner = new ScrollDecorator;
  inner->SetRectTo({50, 60, 90, 100});
  panel_->AddChild(inner, false);
  inner->Show();
  ASSERT_NE(inner->GetCWnd(), nullptr);
  EXPECT_EQ(inner->GetCWnd()->get_rect().top, 60);
  frame_->OnScroll(ScrollDecorator::kVertical, ScrollDecorator::kLineDown, 0);
  frame_->OnScroll(ScrollDecorator::kHorizontal, ScrollDecorator::kLineDown, 0);
  EXPECT_EQ(inner->GetCWnd()->get_rect().top, 60 - ScrollDecorator::kLineStep);
  EXPECT_EQ(inner->GetCWnd()->get_rect().left, 50 - ScrollDecorator::kLineStep);
  // A window made while scrolled starts at its scrolled place and moves back with the content.
  auto* later = new ScrollDecorator;
  later->SetRectTo({100, 100, 120, 120});
  panel_->AddChild(later, false);
  later->Show();
  EXPECT_EQ(later->GetCWnd()->get_rect().top, 100 - ScrollDecorator::kLineStep);
  frame_->SetScrollPos(0, 0);
  EXPECT_EQ(later->GetCWnd()->get_rect().top, 100);
  EXPECT_EQ(inner->GetCWnd()->get_rect().left, 50);
}

TEST_F(ScrollFrame, TheThumbFollowsADragAlongItsBarToTheEndsOfTheRange) {
  Open({800, 600}, 200, 150);
  using SD = ScrollDecorator;
  const int bar_x = 200 - SD::kBarSize / 2;
  // Where the vertical thumb is drawn.
  int top = -1, bottom = -1;
  for (int y = 0; y < 150 - SD::kBarSize; ++y)
    if (PixelAt(bar_x, y) == SD::kThumbColour) {
      if (top < 0) top = y;
      bottom = y;
    }
  // Rules out a thumb that was not found, with top still -1, as well as one drawn over the upper
  // arrow.
  ASSERT_GE(top, SD::kBarSize);
  const int grab = (top + bottom) / 2;
  tree_.mouse(ui::mouse_event::left_down, 0, {bar_x, grab});
  tree_.mouse(ui::mouse_event::move, 0, {bar_x, grab + 20});
  const int32_t moved = Y();
  // 600 rows less the 134 visible ones leave 466 to scroll along a bar 134 pixels high, so 20
  // pixels of thumb must stand for more than 20 rows.
  EXPECT_GT(moved, 20);
  EXPECT_EQ(X(), 0);
  // The thumb is drawn where the mouse took it.
  EXPECT_EQ(PixelAt(bar_x, top + 20), SD::kThumbColour);
  EXPECT_NE(PixelAt(bar_x, top + 19), SD::kThumbColour);
  // Past the track's ends the position stops at the range's ends; the mouse may leave the bar.
  tree_.mouse(ui::mouse_event::move, 0, {bar_x - 300, grab + 1000});
  EXPECT_EQ(Y(), frame_->GetBar(SD::kVertical).limit());
  tree_.mouse(ui::mouse_event::move, 0, {bar_x, -500});
  EXPECT_EQ(Y(), 0);
  // Going back to the earlier point must give the earlier position, even after the mouse has
  // overrun both ends.
  tree_.mouse(ui::mouse_event::move, 0, {bar_x, grab + 20});
  tree_.mouse(ui::mouse_event::left_up, 0, {bar_x, grab + 20});
  EXPECT_EQ(Y(), moved);
  EXPECT_EQ(tree_.capture(), nullptr);
  // After the release moves scroll nothing.
  tree_.mouse(ui::mouse_event::move, 0, {bar_x, grab + 60});
  EXPECT_EQ(Y(), moved);
}

}  // namespace

}  // namespace scroll_decorator_test
