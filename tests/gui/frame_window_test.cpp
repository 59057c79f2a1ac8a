// A dialog's frame on a window tree: where it opens, how its caption moves it inside its bounds,
// what closes it, and that the focus, the capture and the mouse of the windows below come back.
#include "platform/ui/frame_window.h"
#include "platform/ui/keys.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/common_controls.h"
#include "tests/gui/view_fixture.h"

namespace frame_window_test {

using gui_test::centre_of;

namespace {

// Tree coordinates. The panel fills this rectangle and frames are bounded by it, so its size
// decides both the centred position and the limits of a drag.
constexpr ui::rect kScreen{0, 0, 400, 300};
constexpr ui::size kClient{200, 100};

// Counts presses and key-downs; releases, moves and key-ups are left out, so one keystroke or
// click adds one. The panel and the client each get their own, which shows who received an input.
class Recorder : public ui::window_handler {
 public:
  void on_mouse(ui::mouse_event e, uint32_t, ui::point) override {
    if (e == ui::mouse_event::left_down) ++presses;
  }
  void on_key(uint32_t, bool down) override { keys += down ? 1 : 0; }
  int presses = 0;
  int keys = 0;
};

class FrameWindow : public testing::Test {
 protected:
  // The panel takes the focus before a frame opens, so a closing frame has a window to give it
  // back to.
  void SetUp() override {
    panel_window_ = tree_.create(nullptr, kScreen, &panel_);
    tree_.set_focus(panel_window_);
  }
  std::unique_ptr<ui::frame_window> Open(bool modal = false) {
    auto frame = std::make_unique<ui::frame_window>(tree_, "Title", kClient, kScreen, modal);
    frame->set_client_handler(&client_);
    // Counting in place of hiding leaves the frame open, so one test can close the same frame
    // several times.
    frame->on_close = [this] { ++closes_; };
    return frame;
  }
  // A point of the outer window's client coordinates in the tree's.
  static ui::point On(const ui::frame_window& frame, ui::point p) {
    // Adds the outer window's corner: with the frame centred at {99, 89}, {5, 5} becomes {104,
    // 94}. The rectangle is read on each call, so the result is right after a move too.
    const ui::rect r = frame.get_window()->get_rect();
    return {r.left + p.x, r.top + p.y};
  }
  // Equal points make a plain click, different ones a drag. The move comes before the release, so
  // the frame sees the pointer at its end point while the button is still down.
  void Click(ui::point down, ui::point up) {
    tree_.mouse(ui::mouse_event::left_down, 0, down);
    tree_.mouse(ui::mouse_event::move, 0, up);
    tree_.mouse(ui::mouse_event::left_up, 0, up);
  }

  ui::window_tree tree_;
  Recorder panel_;
  Recorder client_;
  ui::window* panel_window_ = nullptr;
  int closes_ = 0;
};

TEST_F(FrameWindow, OpensCentredWithItsClientUnderTheCaptionHoldingTheFocusAndHearingItsInput) {
  auto frame = Open();
  const ui::size outer = ui::frame_window::outer_size(kClient);
  // With an outer size of 202 by 122 this is {99, 89, 301, 211}.
  EXPECT_EQ(frame->get_window()->get_rect(), (ui::rect{(400 - outer.width) / 2, (300 - outer.height) / 2,
                                                       (400 + outer.width) / 2, (300 + outer.height) / 2}));
  EXPECT_EQ(frame->client()->get_rect().top, ui::frame_window::kBorder + ui::frame_window::kCaptionHeight);
  EXPECT_EQ(tree_.focus(), frame->client());
  tree_.key(ui::keys::kDown, true);
  // The client's rectangle is relative to the outer window, so it is shifted by that window's
  // corner before its centre is taken.
  tree_.mouse(ui::mouse_event::left_down, 0,
              centre_of(offset(frame->client()->get_rect(), On(*frame, {}).x, On(*frame, {}).y)));
  EXPECT_EQ(client_.keys, 1);
  EXPECT_EQ(client_.presses, 1);
  EXPECT_EQ(panel_.keys + panel_.presses, 0);
}

TEST_F(FrameWindow, TheCloseBoxClosesOnAReleaseOverItAndEscapeClosesWhereverTheFocusIsInTheFrameItsControlsToo) {
  // Declared before the frame and so destroyed after it: the control outlives the frame it was
  // added to.
  ui::edit_box field;
  auto frame = Open();
  ui::window* field_window = frame->add_control(field, {10, 10, 100, 30});
  const ui::point box = On(*frame, centre_of(frame->close_box_rect()));
  Click(box, On(*frame, {5, 5}));  // dragged off the box: taken back
  EXPECT_EQ(closes_, 0);
  EXPECT_EQ(tree_.capture(), nullptr);
  Click(box, box);
  EXPECT_EQ(closes_, 1);
  tree_.key(ui::keys::kEscape, true);
  tree_.set_focus(frame->get_window());
  tree_.key(ui::keys::kEscape, true);
  tree_.set_focus(field_window);
  tree_.key(ui::keys::kEscape, true);
  // One click on the box and three Escapes, with the focus left by the click, on the outer window
  // and in the control. The client's handler hears none of them.
  EXPECT_EQ(closes_, 4);
  EXPECT_EQ(client_.keys, 0);
}

TEST_F(FrameWindow, TabAndShiftTabMoveTheFocusThroughTheControlsInTheirOrderRoundTheEnds) {
  ui::edit_box first, second;
  auto frame = Open();
  ui::window* a = frame->add_control(first, {10, 10, 100, 30});
  ui::window* b = frame->add_control(second, {10, 40, 100, 60});
  // A window made directly on the tree joins the Tab order through add_tab_stop; the two controls
  // need no such call. It shares the client's handler, so the zero key count at the end covers
  // both windows.
  ui::window* own = tree_.create(frame->client(), {10, 70, 100, 90}, &client_);
  frame->add_tab_stop(own);
  const auto tab = [this](uint32_t key, uint32_t flags = 0) {
    tree_.key(key, true, flags);
    tree_.key(key, false, flags);
    return tree_.focus();
  };
  EXPECT_EQ(tab(ui::keys::kTab), a);  // from the client itself
  EXPECT_EQ(tab(ui::keys::kTab), b);
  EXPECT_EQ(tab(ui::keys::kTab), own);
  tree_.set_focus(a);
  EXPECT_EQ(tab(ui::keys::kBackTab), own);  // round the front
  tree_.set_focus(b);
  EXPECT_EQ(tab(ui::keys::kTab, 0x4), a);  // Tab with Shift held
  EXPECT_EQ(tab(ui::keys::kBackTab), own);
  EXPECT_EQ(client_.keys, 0);
}

TEST_F(FrameWindow, TheCaptionDragsTheFrameButNeverOutOfItsBounds) {
  struct Case {
    ui::point by;
    ui::point expected_top_left;
  } cases[] = {
      {{10, 20}, {109, 109}},
      {{-500, -500}, {0, 0}},
      {{500, 500}, {400 - 202, 300 - 122}},
  };
  for (const Case& c : cases) {
    // A new frame for each case, so every drag starts from the centre.
    auto frame = Open();
    const ui::point start = On(*frame, {30, 10});
    Click(start, {start.x + c.by.x, start.y + c.by.y});
    const ui::rect r = frame->get_window()->get_rect();
    EXPECT_EQ((ui::point{r.left, r.top}), c.expected_top_left) << c.by.x << "," << c.by.y;
    // At the bounds the frame is stopped whole, not cut narrower.
    EXPECT_EQ(r.width(), 202);
  }
}

TEST_F(FrameWindow, WithoutAnOwnerItHidesAndGivesTheFocusBackAndAModalOneTakesThePanelsMouse) {
  auto frame = Open(true);
  // With no callback set, Escape makes the frame hide itself.
  frame->on_close = nullptr;
  tree_.mouse(ui::mouse_event::left_down, 0, {2, 2});  // beside the frame, on the panel
  EXPECT_EQ(panel_.presses, 0);
  tree_.key(ui::keys::kEscape, true);
  EXPECT_TRUE(frame->hidden());
  EXPECT_EQ(tree_.focus(), panel_window_);
  // The same press as before now reaches the panel: a hidden modal frame no longer holds the mouse
  // back.
  tree_.mouse(ui::mouse_event::left_down, 0, {2, 2});
  EXPECT_EQ(panel_.presses, 1);
  frame.reset();
  // The panel's window alone is left, so the frame's own went with it.
  EXPECT_EQ(tree_.top_level().size(), 1u);
}

TEST_F(FrameWindow, AnOwnedClientHandlerGoesFirstAndAFrameOutlivingItsTreeTouchesNothing) {
  struct Attached : ui::window_handler {
    explicit Attached(ui::window* w) : button_window(w) { button.attach(w); }
    ~Attached() override { button.detach(); }  // must find its window standing
    ui::window* button_window;
    ui::push_button button;
  };
  auto frame = Open();
  ui::window* child = tree_.create(frame->client(), {0, 0, 50, 20}, nullptr);
  // Here the frame owns the handler, unlike the plain pointer passed in Open. Its destructor
  // detaches from a child of the client, so the handler has to be destroyed before the frame's
  // windows.
  frame->set_client_handler(std::make_unique<Attached>(child));
  frame.reset();
  EXPECT_FALSE(tree_.holds(child));

  auto tree = std::make_unique<ui::window_tree>();
  auto orphan = std::make_unique<ui::frame_window>(*tree, "T", kClient, kScreen, true);
  // The tree goes first: the frame must then report no window, and its own destruction must not
  // reach into the tree.
  tree.reset();
  EXPECT_EQ(orphan->get_window(), nullptr);
  orphan.reset();
}

}  // namespace

}  // namespace frame_window_test
