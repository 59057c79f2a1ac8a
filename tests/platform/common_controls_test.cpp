// The drawn common controls on a window tree: what the mouse and the keys do to each, what each
// reports, and that the drop-down list's window comes and goes with the capture and the focus.
#include "platform/ui/common_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace common_controls_test {

namespace {

namespace keys = ui::keys;

// A window whose input goes to the control, as a widget hands it on.
class Host : public ui::window_handler {
 public:
  // Holds only a reference, so the control has to outlive every event sent to the window.
  explicit Host(ui::control& c) : control_(c) {}
  void on_paint(ui::canvas& dc) override { control_.paint(dc); }
  void on_mouse(ui::mouse_event e, uint32_t flags, ui::point p) override { control_.mouse(e, flags, p); }
  void on_key(uint32_t key, bool down) override { control_.key(key, down); }
  void on_char(uint32_t c) override { control_.character(c); }
  void on_focus(bool gained) override { control_.focus(gained); }
  void on_timer(int32_t id) override { control_.timer(id); }

 private:
  ui::control& control_;
};

class Controls : public testing::Test {
 protected:
  // The panel is the root at (0, 0), so coordinates within it equal tree coordinates. It also
  // serves as a neutral place to move the focus to.
  void SetUp() override { panel_ = tree_.create(nullptr, {0, 0, 300, 200}, &panel_handler_); }

  // The control on a window at r of the panel, with the focus.
  void Place(ui::control& c, const ui::rect& r) {
    // The order matters: the window is created with the host as its handler, and the control must
    // be attached before the focus arrives, because controls react to gaining it.
    host_ = std::make_unique<Host>(c);
    window_ = tree_.create(panel_, r, host_.get());
    c.attach(window_);
    tree_.set_focus(window_);
  }
  void Press(ui::point p) { tree_.mouse(ui::mouse_event::left_down, 0, p); }
  void Move(ui::point p) { tree_.mouse(ui::mouse_event::move, 0, p); }
  void Release(ui::point p) { tree_.mouse(ui::mouse_event::left_up, 0, p); }
  // Sends the press and the release with the same flags. No character follows, so typed text has
  // to go through Type.
  void Key(uint32_t key, uint32_t flags = 0) {
    tree_.key(key, true, flags);
    tree_.key(key, false, flags);
  }
  void Type(const std::string& text) {
    // The cast keeps bytes above 0x7f from turning negative and arriving as huge character codes.
    for (char c : text) tree_.character(static_cast<uint8_t>(c));
  }

  ui::window_tree tree_;
  ui::window_handler panel_handler_;
  ui::window* panel_ = nullptr;
  std::unique_ptr<Host> host_;
  ui::window* window_ = nullptr;
};

TEST_F(Controls, APushButtonReportsThePressAndTheReleaseOfTheMouseAndOfTheSpaceKey) {
  ui::push_button button;
  std::vector<bool> presses;
  button.on_press = [&](bool down) { presses.push_back(down); };
  Place(button, {10, 10, 70, 30});

  Press({20, 20});
  EXPECT_TRUE(button.pressed());
  EXPECT_EQ(tree_.capture(), window_);
  // The point lies outside the button, and the release still gets there only because the press
  // gave the window the capture.
  Release({200, 150});  // released away from the button: still the release
  EXPECT_FALSE(button.pressed());
  EXPECT_EQ(tree_.capture(), nullptr);

  tree_.key(keys::kSpace, true);
  tree_.key(keys::kSpace, false);
  EXPECT_EQ(presses, (std::vector<bool>{true, false, true, false}));
}

TEST_F(Controls, AnEditBoxSelectsAllOnFocusAndTypingReplacesTheSelection) {
  ui::edit_box edit;
  edit.set_text("42.00");
  int changes = 0;
  edit.on_change = [&] { ++changes; };
  Place(edit, {10, 10, 110, 30});  // takes the focus
  // Five characters, all selected, which is why the first typed character below replaces the whole
  // text.
  EXPECT_EQ(edit.selection(), (std::pair<std::size_t, std::size_t>{0, 5}));

  Type("7");
  EXPECT_EQ(edit.text(), "7");
  // The text becomes "75". Left puts the caret between the two, Backspace removes the 7, and "%"
  // typed at the end gives "5%".
  Type("5");
  Key(keys::kLeft);
  Key(keys::kBackSpace);
  Key(keys::kEnd);
  Type("%");
  EXPECT_EQ(edit.text(), "5%");
  Key(keys::kHome);
  Key(keys::kRight, 0x4);  // Shift extends the selection over "5"
  Key(keys::kDelete);
  EXPECT_EQ(edit.text(), "%");
  // The changes are typing 7, 5 and %, the Backspace and the Delete. Moving the caret or the
  // selection does not count.
  EXPECT_EQ(changes, 5);
  tree_.character('\r');    // control characters are not typed
  tree_.character(0x263a);  // nor characters beyond 8 bits
  EXPECT_EQ(edit.text(), "%");
}

TEST_F(Controls, AnEditBoxReportsEnterEscapeArrowsAndFocusAndAReadOnlyOneTakesNoTyping) {
  ui::edit_box edit;
  std::vector<std::string> events;
  edit.on_enter = [&] { events.push_back("enter"); };
  edit.on_escape = [&] { events.push_back("escape"); };
  edit.on_arrow = [&](int direction) { events.push_back(direction > 0 ? "up" : "down"); };
  edit.on_focus = [&](bool gained) { events.push_back(gained ? "gained" : "lost"); };
  // Placed after the callbacks are set, so that the focus gained here is recorded as the first
  // event.
  Place(edit, {10, 10, 110, 30});
  Key(keys::kReturn);
  Key(keys::kEscape);
  Key(keys::kUp);
  Key(keys::kDown);
  tree_.set_focus(panel_);
  EXPECT_EQ(events, (std::vector<std::string>{"gained", "enter", "escape", "up", "down", "lost"}));

  edit.set_read_only(true);
  tree_.set_focus(window_);
  Type("x");
  Key(keys::kBackSpace);
  EXPECT_EQ(edit.text(), "");
}

class DropDown : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    for (const char* item : {"Sine", "Saw", "Square", "Noise"}) list_.add_item(item);
    // Selected before on_select is set, so chosen_ holds only what the tests themselves bring
    // about.
    list_.select(1);
    list_.on_select = [this](int index) { chosen_.push_back(index); };
    Place(list_, {10, 10, 110, 30});
  }
  // The centre of an item's row in tree coordinates.
  ui::point ItemAt(int index) {
    // Item rows are relative to the list's own window, so that window's corner is added to get a
    // point the mouse calls understand.
    const ui::rect box = list_.list_window()->get_rect();
    const ui::rect row = list_.item_rect(index);
    return {box.left + (row.left + row.right) / 2, box.top + (row.top + row.bottom) / 2};
  }

  ui::drop_down_list list_;
  std::vector<int> chosen_;
};

TEST_F(DropDown, AClickOpensTheListBelowTheFaceAndAClickOnAnItemChoosesIt) {
  Press({50, 20});
  Release({50, 20});
  ASSERT_TRUE(list_.is_open());
  const ui::rect box = list_.list_window()->get_rect();
  // The face is {10, 10, 110, 30}; the list starts at its bottom edge and lines up with its left
  // one.
  EXPECT_EQ(box.top, 30);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(tree_.capture(), list_.list_window());
  EXPECT_EQ(tree_.focus(), list_.list_window());

  // The press alone chooses and closes; no release is needed.
  Press(ItemAt(2));
  EXPECT_FALSE(list_.is_open());
  EXPECT_EQ(list_.selected(), 2);
  EXPECT_EQ(chosen_, std::vector<int>{2});
  EXPECT_EQ(tree_.focus(), window_);  // back to the face
  EXPECT_EQ(tree_.capture(), nullptr);
}

TEST_F(DropDown, ArrowsAndEnterChooseInTheOpenListAndEscapeOrAPressOutsideChooseNothing) {
  // The list opens on item 1, so two steps down mark item 3, and nothing is chosen until Return.
  Press({50, 20});
  Key(keys::kDown);
  Key(keys::kDown);
  Key(keys::kReturn);
  EXPECT_EQ(list_.selected(), 3);

  Press({50, 20});
  // Marks item 2 only in the open list; Escape drops the mark, and the choice remains 3.
  Key(keys::kUp);
  Key(keys::kEscape);
  EXPECT_FALSE(list_.is_open());
  Press({50, 20});
  // Lies outside both the face and the list, and reaches the list through the capture.
  Press({250, 180});
  EXPECT_FALSE(list_.is_open());
  EXPECT_EQ(list_.selected(), 3);
  EXPECT_EQ(chosen_, std::vector<int>{3});

  // On the closed face the arrows step the choice at once.
  Key(keys::kUp);
  Key(keys::kDown);
  Key(keys::kDown);  // the last item stays
  // The steps go from 3 to 2 and back to 3. The last Down changes nothing and so is not reported.
  EXPECT_EQ(chosen_, (std::vector<int>{3, 2, 3}));
}

TEST_F(DropDown, AListWindowGoesWithItsControlAndItsTree) {
  Press({50, 20});
  ASSERT_TRUE(list_.is_open());
  // Kept because the control may forget its window on detaching. Afterwards the pointer serves
  // only for the lookup in the tree and is not followed.
  ui::window* open = list_.list_window();
  list_.detach();
  EXPECT_FALSE(tree_.holds(open));
  EXPECT_EQ(tree_.capture(), nullptr);

  // A tree destroyed first leaves nothing for the list to take away.
  auto tree = std::make_unique<ui::window_tree>();
  ui::drop_down_list other;
  other.add_item("one");
  ui::window* face = tree->create(nullptr, {0, 0, 50, 20}, nullptr);
  other.attach(face);
  other.open();
  ASSERT_TRUE(other.is_open());
  // The tree goes while its list is open. The control must notice, since a window pointer it still
  // kept would lead to freed memory when it is used or destroyed.
  tree.reset();
  EXPECT_FALSE(other.is_open());
}

class Trackbar : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    bar_.set_range(0, 100);
    bar_.set_position(50);
    bar_.on_scroll = [this](int32_t p) { positions_.push_back(p); };
    bar_.on_drag = [this](bool begun) { drags_.push_back(begun); };
    // The window is 116 high; with 100 pixels of travel for a range of 100, one pixel of mouse
    // movement is one position.
    Place(bar_, {10, 10, 40, 126});  // 100 pixels of travel
  }
  ui::point ThumbCentre() {
    // The thumb's rectangle is relative to the bar's window, hence the added 10 for the window's
    // left and top.
    const ui::rect t = bar_.thumb_rect();
    return {10 + (t.left + t.right) / 2, 10 + (t.top + t.bottom) / 2};
  }

  ui::trackbar bar_;
  std::vector<int32_t> positions_;
  std::vector<bool> drags_;
};

TEST_F(Trackbar, DraggingTheThumbMovesThePositionWithinTheRangeBetweenTheGesturesEnds) {
  const ui::point at = ThumbCentre();
  Press(at);
  // Each move counts from the point of the press, not from the last move: 30 pixels up from
  // position 50 gives 20. The moves of 500 pixels stop at the ends of the range.
  Move({at.x, at.y - 30});
  EXPECT_EQ(bar_.position(), 20);
  Move({at.x, at.y - 500});
  EXPECT_EQ(bar_.position(), 0);
  Move({at.x, at.y + 500});
  EXPECT_EQ(bar_.position(), 100);
  Release({at.x, at.y + 500});
  // Neither the press nor the release reports a position; only the three moves do.
  EXPECT_EQ(positions_, (std::vector<int32_t>{20, 0, 100}));
  EXPECT_EQ(drags_, (std::vector<bool>{true, false}));
  EXPECT_EQ(tree_.capture(), nullptr);

  // A press on the channel beside the thumb moves a page towards it, and drags nothing.
  Press({25, 15});
  Move({25, 100});
  Release({25, 100});
  // The position was 100 and a page is 20, so the press above the thumb gives 80. The move of 85
  // pixels that follows must not change it.
  EXPECT_EQ(bar_.position(), 80);
}

TEST_F(Trackbar, KeysMoveByALineAPageOrToTheEnds) {
  struct Case {
    uint32_t key;
    int32_t expected;
  };
  for (const Case& c :
       {Case{keys::kUp, 49}, Case{keys::kLeft, 49}, Case{keys::kDown, 51}, Case{keys::kRight, 51},
        Case{keys::kPageUp, 30}, Case{keys::kPageDown, 70}, Case{keys::kHome, 0}, Case{keys::kEnd, 100}}) {
    // Starting from 50 each time makes the cases independent: a line is 1, a page is 20, and Up
    // and Left go towards the low end.
    bar_.set_position(50);
    Key(c.key);
    EXPECT_EQ(bar_.position(), c.expected) << c.key;
  }
  bar_.set_position(100);
  positions_.clear();
  Key(keys::kEnd);  // no move, no report
  EXPECT_TRUE(positions_.empty());
}

TEST_F(Controls, AnUpDownStepsFromItsBuddysNumberWithinTheRangeAndRepeatsWhileHeld) {
  ui::up_down arrows;
  arrows.set_range(1, 5);
  std::vector<int32_t> positions;
  int32_t buddy = 3;
  arrows.buddy_value = [&] { return buddy; };
  // Writes the reported value back as a real buddy would, so that the next step starts from it.
  arrows.on_scroll = [&](int32_t p) {
    positions.push_back(p);
    buddy = p;
  };
  Place(arrows, {10, 10, 28, 30});
  Press({15, 12});  // the upper half
  // Long enough for the first repeat after the delay and two more at the shorter period.
  tree_.advance(ui::up_down::kRepeatDelayMs + 2 * ui::up_down::kRepeatPeriodMs);
  Release({15, 12});
  tree_.advance(1000);
  // The press steps 3 to 4 and the first repeat reaches 5. The other two repeats are still
  // reported though the range holds them at 5, and the second of waiting after the release adds
  // none.
  EXPECT_EQ(positions, (std::vector<int32_t>{4, 5, 5, 5}));

  buddy = 40;  // typed beyond the range
  Press({15, 28});
  Release({15, 28});
  Key(keys::kDown);
  // 40 is first brought into the range as 5, then stepped to 4 by the press and to 3 by the key.
  // Stepping before limiting would give 39, limited to 5, and end at 4.
  EXPECT_EQ(positions.back(), 3);
}

}  // namespace

}  // namespace common_controls_test
