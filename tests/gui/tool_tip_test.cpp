// Tool tips on a window tree: when a tip comes (the pointer resting over a tool), what takes it
// away, where it goes, what it shows, and that it never takes the mouse or the focus.
#include "platform/ui/tool_tip.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/gui/view_fixture.h"

namespace tool_tip_test {

using gui_test::has_ink;

namespace {

constexpr ui::rect kPanel{0, 0, 300, 200};
// Tools of the panel window: "first" over x 0..50, "second" over x 250..300; none between.
constexpr ui::rect kFirst{0, 0, 50, 200};
// The second tool ends at the panel's right edge, which leaves x 50..250 free of tools; points
// such as {150, 30} land there.
constexpr ui::rect kSecond{250, 0, 300, 200};

class Panel : public ui::window_handler {
 public:
  void on_mouse(ui::mouse_event, uint32_t, ui::point p) override { mice.push_back(p); }
  // Fills text and area only when it returns true; otherwise both stay as the caller left them.
  // With first_text empty it still returns true over the first tool, so a tool without text
  // differs from no tool at all.
  bool tool_text(ui::point p, std::string& text, ui::rect& area) override {
    if (ui::contains(kFirst, p)) {
      text = first_text;
      area = kFirst;
      return true;
    }
    if (ui::contains(kSecond, p)) {
      text = "second";
      area = kSecond;
      return true;
    }
    return false;
  }
  std::string first_text = "first";
  // Every mouse event is recorded whatever its kind, moves included, so a test for one press has
  // to look at the last entry.
  std::vector<ui::point> mice;
};

class ToolTips : public testing::Test {
 protected:
  // A null parent makes the panel a top-level window, so top_level() counts one window without a
  // tip.
  void SetUp() override { panel_window_ = tree_.create(nullptr, kPanel, &panel_); }

  void Hover(ui::point p) { tree_.mouse(ui::mouse_event::move, 0, p); }
  // Time moves through advance(), so a full rest is one move followed by the whole delay, with no
  // real waiting.
  void Rest(ui::point p) {
    Hover(p);
    tree_.advance(ui::window_tree::kTipDelayMs);
  }
  const ui::tool_tip* Tip() const { return tree_.shown_tip(); }
  // Tip() is null while no tip is shown, so a test must assert that it is not before it calls
  // this.
  ui::rect TipRect() const { return Tip()->get_window()->get_rect(); }

  ui::window_tree tree_;
  Panel panel_;
  ui::window* panel_window_ = nullptr;
};

TEST_F(ToolTips, ATipComesBelowRightOfThePointerOnlyAfterItRestsOverAToolForTheDelay) {
  Hover({20, 30});
  tree_.advance(ui::window_tree::kTipDelayMs - 1);
  EXPECT_EQ(Tip(), nullptr);
  Hover({22, 31});  // a move over the tool starts the wait again
  // Twice the delay less 2 ms has now passed since the first Hover, so a wait that the second move
  // did not restart would have ended by now.
  tree_.advance(ui::window_tree::kTipDelayMs - 1);
  EXPECT_EQ(Tip(), nullptr);
  tree_.advance(1);
  ASSERT_NE(Tip(), nullptr);
  EXPECT_EQ(Tip()->text(), "first");
  EXPECT_EQ(tree_.top_level().back(), Tip()->get_window());
  // The place is taken from {22, 31}, the last move before the tip came, not from the first point
  // at {20, 30}.
  EXPECT_EQ(TipRect().left, 22 + ui::tool_tip::kPointerOffsetX);
  EXPECT_EQ(TipRect().top, 31 + ui::tool_tip::kPointerOffsetY);
  // Moves inside the tool's area leave the tip where it is.
  const ui::window* shown = Tip()->get_window();
  Hover({45, 150});
  ASSERT_NE(Tip(), nullptr);
  EXPECT_EQ(Tip()->get_window(), shown);
  EXPECT_EQ(TipRect().left, 22 + ui::tool_tip::kPointerOffsetX);

  // No tool, or a tool with no text, brings no tip.
  Rest({150, 30});
  EXPECT_EQ(Tip(), nullptr);
  panel_.first_text.clear();
  Rest({20, 30});
  EXPECT_EQ(Tip(), nullptr);
  // Only the panel is left: a tool with empty text does not leave an empty tip window behind
  // either.
  EXPECT_EQ(tree_.top_level().size(), 1u);
}

TEST_F(ToolTips, LeavingTheToolAButtonAKeyTheWheelOrTheToolsWindowGoingTakeTheTipAway) {
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"move off every tool",
       [&] {
         Hover({150, 30});
       }},
      {"move onto another tool",
       [&] {
         Hover({260, 30});
       }},
      {"left press",
       [&] {
         tree_.mouse(ui::mouse_event::left_down, 0, {20, 30});
       }},
      {"right press",
       [&] {
         tree_.mouse(ui::mouse_event::right_down, 0, {20, 30});
       }},
      {"key", [&] { tree_.key(0xff51, true); }},
      {"character", [&] { tree_.character('a'); }},
      {"wheel",
       [&] {
         tree_.wheel(120, 0, {20, 30});
       }},
      {"pointer left the tree", [&] { tree_.mouse_left(); }},
      {"window destroyed", [&] { tree_.destroy(panel_window_); }},
  };
  for (const auto& [name, action] : cases) {
    SCOPED_TRACE(name);
    // The pointer may name a window that an earlier case destroyed, so the tree is asked about it
    // before it is used again.
    if (!tree_.holds(panel_window_)) panel_window_ = tree_.create(nullptr, kPanel, &panel_);
    // Each case rests at the same point, so the move here has to start a new wait even after a
    // press, a key or the wheel at that very place.
    Rest({20, 30});
    ASSERT_NE(Tip(), nullptr);
    action();
    EXPECT_EQ(Tip(), nullptr);
    EXPECT_EQ(tree_.top_level().size(), tree_.holds(panel_window_) ? 1u : 0u);
  }
  // The other tool's tip comes after a rest of its own; a pointer that left brings none late.
  panel_window_ = tree_.create(nullptr, kPanel, &panel_);
  Rest({20, 30});
  Hover({260, 30});
  tree_.advance(ui::window_tree::kTipDelayMs);
  ASSERT_NE(Tip(), nullptr);
  EXPECT_EQ(Tip()->text(), "second");
  // This move starts a wait over the first tool; leaving the tree must cancel it, or the long
  // advance below would bring the tip.
  Hover({20, 30});
  tree_.mouse_left();
  tree_.advance(10 * ui::window_tree::kTipDelayMs);
  EXPECT_EQ(Tip(), nullptr);
}

TEST_F(ToolTips, TheTipTakesNeitherMouseNorFocusAndNoneComesWhileAWindowHoldsTheCapture) {
  Rest({20, 30});
  ASSERT_NE(Tip(), nullptr);
  ui::window* tip = Tip()->get_window();
  const ui::point inside{TipRect().left + 3, TipRect().top + 3};
  EXPECT_EQ(tree_.window_at(inside), panel_window_);
  // The panel gets the focus first, so that a refused change shows as the focus staying where it
  // was.
  tree_.set_focus(panel_window_);
  tree_.set_focus(tip);
  EXPECT_EQ(tree_.focus(), panel_window_);
  tree_.set_capture(tip);
  EXPECT_EQ(tree_.capture(), nullptr);
  // The panel's origin is the tree's origin, so the recorded point equals the one sent. A left
  // press takes the tip away, so tip is not used after this line.
  tree_.mouse(ui::mouse_event::left_down, 0, inside);
  ASSERT_FALSE(panel_.mice.empty());
  EXPECT_EQ(panel_.mice.back(), inside);

  tree_.set_capture(panel_window_);
  Rest({20, 30});
  EXPECT_EQ(Tip(), nullptr);
}

TEST_F(ToolTips, NearTheEdgesTheTipMovesBackInsideThePanel) {
  // The pointer is 5 pixels from the right and bottom edges. The tip ends exactly on both, so it
  // was pushed back just as far as needed, and a left side below 295 means it is wider than those
  // 5 pixels.
  Rest({295, 195});
  ASSERT_NE(Tip(), nullptr);
  EXPECT_EQ(TipRect().right, kPanel.right);
  EXPECT_EQ(TipRect().bottom, kPanel.bottom);
  EXPECT_LT(TipRect().left, 295);
}

TEST_F(ToolTips, ATipDrawsItsTextWrappedAtTheTipWidthOnAPaleFaceInAFrame) {
  panel_.first_text = "A tip long enough that the tree must wrap it over several lines";
  Rest({20, 30});
  ASSERT_NE(Tip(), nullptr);
  const ui::font f = ui::tool_tip::tip_font();
  ASSERT_GE(Tip()->lines().size(), 3u);
  for (const std::string& line : Tip()->lines())
    EXPECT_LE(ui::measure_text(f, line).width, ui::window_tree::kTipMaxWidth);
  const ui::rect r = TipRect();
  // The text may take the full wrap width; the 1-pixel frame and the padding come on top of it,
  // once on each side.
  EXPECT_LE(r.width(), ui::window_tree::kTipMaxWidth + 2 * (1 + ui::tool_tip::kPadding));

  ui::canvas screen(kPanel.width(), kPanel.height(), ui::rgb(0, 0, 255));
  tree_.paint(screen);
  const ui::point corners[] = {
      {r.left, r.top}, {r.right - 1, r.top}, {r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}};
  for (const ui::point corner : corners) EXPECT_EQ(screen.pixel(corner.x, corner.y), ui::tool_tip::kFrameColour);
  EXPECT_EQ(screen.pixel(r.left + 1, r.top + 1), ui::tool_tip::kFaceColour);
  // The area leaves out the frame, because has_ink compares with the first pixel and frame against
  // face would count as ink even with no text drawn.
  EXPECT_TRUE(has_ink(screen, {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2}));
  EXPECT_EQ(screen.pixel(r.right, r.bottom), ui::rgb(0, 0, 255));  // nothing beyond the tip
}

TEST(WrapText, BreaksAtSpacesAndLineBreaksAndKeepsALongWordWhole) {
  const ui::font f = ui::tool_tip::tip_font();
  // The limit is exactly the width of "abc abc", so the first case also checks that a line as wide
  // as the limit still fits, while a third word has to wrap.
  const int32_t width = ui::measure_text(f, "abc abc").width;
  const std::string long_word(40, 'w');
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"abc abc", {"abc abc"}},
      {"abc abc abc", {"abc abc", "abc"}},
      {"abc  \r\nabc", {"abc", "abc"}},
      {"abc\n\nabc", {"abc", "", "abc"}},
      {"", {""}},
      {"ab " + long_word + " ab", {"ab", long_word, "ab"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::wrap_text(f, c.text, width), c.lines) << c.text;
}

}  // namespace

}  // namespace tool_tip_test
