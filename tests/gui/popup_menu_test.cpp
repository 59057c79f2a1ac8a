// The context menu on a window tree: what it shows, how presses and keys choose or close it,
// where it is placed, and that its window never outlives it or its tree.
#include "platform/ui/popup_menu.h"
#include "platform/ui/keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tests/gui/view_fixture.h"

namespace popup_menu_test {

using gui_test::centre_of;
using gui_test::has_ink;

namespace {

constexpr int32_t kOpen = 11, kSave = 12, kQuit = 13;
constexpr ui::rect kScreen{0, 0, 400, 300};

ui::menu sample_menu() {
  ui::menu m;
  m.append(kOpen, "&Open");
  m.append_separator();
  m.append(kSave, "Save", true);
  m.append(kQuit, "Quit");
  return m;
}

// The window under the menu, which must hear nothing while the menu is open.
class Owner : public ui::window_handler {
 public:
  void on_mouse(ui::mouse_event, uint32_t, ui::point) override { ++inputs; }
  void on_key(uint32_t, bool) override { ++inputs; }
  void on_char(uint32_t) override { ++inputs; }
  int inputs = 0;
};

class PopupMenu : public testing::Test {
 protected:
  void SetUp() override {
    owner_window_ = tree_.create(nullptr, kScreen, &owner_);
    tree_.set_focus(owner_window_);
  }

  void Open(ui::point at = {20, 30}, ui::rect bounds = kScreen) {
    popup_.open(tree_, sample_menu(), at, bounds, [this](int32_t command) { chosen_.push_back(command); });
  }
  // The centre of an item in tree coordinates.
  ui::point At(std::size_t item) {
    const ui::rect r = popup_.get_window()->get_rect();
    const ui::point c = centre_of(popup_.item_rect(item));
    return {r.left + c.x, r.top + c.y};
  }
  void Press(ui::point p, ui::mouse_event button = ui::mouse_event::left_down) { tree_.mouse(button, 0, p); }
  // The keys the menu knows type a character too, which must not reach the owner when the key
  // closed the menu. The release goes to the owner, as it would after any menu.
  void Key(uint32_t key) {
    const uint32_t typed = key == ui::keys::kEscape ? 0x1b : key == ui::keys::kReturn ? '\r' : 0;
    tree_.key_typed(key, typed);
  }
  ui::rect ItemOnScreen(std::size_t item) {
    const ui::rect r = popup_.get_window()->get_rect();
    return ui::offset(popup_.item_rect(item), r.left, r.top);
  }

  ui::window_tree tree_;
  Owner owner_;
  ui::window* owner_window_ = nullptr;
  std::vector<int32_t> chosen_;
  ui::popup_menu popup_;
};

TEST_F(PopupMenu, ShowsItsItemsWithTheirInkACheckMarkAndTheItemUnderTheMouseHighlighted) {
  Open();
  ASSERT_TRUE(popup_.is_open());
  ui::window* w = popup_.get_window();
  ASSERT_EQ(tree_.top_level().size(), 2u);
  EXPECT_EQ(tree_.top_level().back(), w);
  EXPECT_EQ(w->get_rect().left, 20);
  EXPECT_EQ(w->get_rect().top, 30);
  EXPECT_EQ(tree_.capture(), w);
  EXPECT_EQ(tree_.focus(), w);

  ui::canvas screen(400, 300);
  tree_.paint(screen);
  for (std::size_t item : {0u, 1u, 2u, 3u}) EXPECT_TRUE(has_ink(screen, ItemOnScreen(item))) << item;
  // Only the checked item has ink left of its text.
  const auto check_column = [&](std::size_t item) {
    ui::rect r = ItemOnScreen(item);
    r.right = r.left + ui::popup_menu::kCheckColumn - 2;
    return r;
  };
  EXPECT_TRUE(has_ink(screen, check_column(2)));
  EXPECT_FALSE(has_ink(screen, check_column(3)));

  tree_.mouse(ui::mouse_event::move, 0, At(3));
  EXPECT_EQ(popup_.highlighted(), 3);
  tree_.paint(screen);
  EXPECT_EQ(screen.pixel(ItemOnScreen(3).left + 1, ItemOnScreen(3).top + 1), ui::popup_menu::kHighlightColour);
  EXPECT_TRUE(has_ink(screen, ItemOnScreen(3)));
  tree_.mouse(ui::mouse_event::move, 0, At(1));  // a separator is never highlighted
  EXPECT_EQ(popup_.highlighted(), -1);
  tree_.paint(screen);
  EXPECT_EQ(screen.pixel(ItemOnScreen(3).left + 1, ItemOnScreen(3).top + 1), ui::popup_menu::kFaceColour);
  EXPECT_EQ(owner_.inputs, 0);
}

TEST_F(PopupMenu, PressesAndKeysChooseOrCloseAsAMenuDoes) {
  struct step {
    const char* name;
    std::function<void()> input;
    std::vector<int32_t> chosen;
    bool stays_open;
  };
  const step steps[] = {
      {"left press on an item", [&] { Press(At(0)); }, {kOpen}, false},
      {"right press on an item", [&] { Press(At(3), ui::mouse_event::right_down); }, {kQuit}, false},
      {"press on the separator", [&] { Press(At(1)); }, {}, true},
      {"press outside",
       [&] {
         Press({390, 290});
       },
       {},
       false},
      {"right press outside",
       [&] {
         Press({5, 5}, ui::mouse_event::right_down);
       },
       {},
       false},
      {"Escape", [&] { Key(ui::keys::kEscape); }, {}, false},
      {"Down twice skips the separator",
       [&] {
         Key(ui::keys::kDown);
         Key(ui::keys::kDown);
         Key(ui::keys::kReturn);
       },
       {kSave},
       false},
      {"Up from no highlight takes the last",
       [&] {
         Key(ui::keys::kUp);
         Key(ui::keys::kReturn);
       },
       {kQuit},
       false},
      {"Down past the last goes round to the first",
       [&] {
         Key(ui::keys::kUp);
         Key(ui::keys::kDown);
         Key(ui::keys::kReturn);
       },
       {kOpen},
       false},
      {"Return with no highlight", [&] { Key(ui::keys::kReturn); }, {}, true},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.name);
    chosen_.clear();
    Open();
    s.input();
    EXPECT_EQ(chosen_, s.chosen);
    EXPECT_EQ(popup_.is_open(), s.stays_open);
    if (!s.stays_open) {
      EXPECT_EQ(tree_.top_level().size(), 1u);
      EXPECT_EQ(tree_.capture(), nullptr);
      EXPECT_EQ(tree_.focus(), owner_window_);
    }
    popup_.close();
    EXPECT_EQ(owner_.inputs, 0);
  }
  tree_.key_typed('a', 'a');  // with no menu open the owner has the key and its character
  EXPECT_EQ(owner_.inputs, 2);
}

TEST_F(PopupMenu, MovesLeftAndUpToStayInsideItsBoundsWhileItFits) {
  struct placing {
    const char* name;
    ui::point at;
    ui::rect bounds;
  };
  const placing cases[] = {
      {"room below and right", {20, 30}, kScreen},
      {"bottom-right corner", {398, 298}, kScreen},
      {"right edge only", {398, 30}, kScreen},
      {"bounds away from the tree's corner", {240, 190}, {50, 40, 250, 200}},
  };
  for (const placing& c : cases) {
    SCOPED_TRACE(c.name);
    popup_.open(tree_, sample_menu(), c.at, c.bounds, nullptr);
    const ui::rect r = popup_.get_window()->get_rect();
    EXPECT_LE(r.left, c.at.x);
    EXPECT_LE(r.top, c.at.y);
    EXPECT_GE(r.left, c.bounds.left);
    EXPECT_GE(r.top, c.bounds.top);
    EXPECT_LE(r.right, c.bounds.right);
    EXPECT_LE(r.bottom, c.bounds.bottom);
    // It moves only as far as it must.
    EXPECT_TRUE(r.left == c.at.x || r.right == c.bounds.right);
    EXPECT_TRUE(r.top == c.at.y || r.bottom == c.bounds.bottom);
  }
  // Too big for its bounds: the top-left stays inside them.
  popup_.open(tree_, sample_menu(), {10, 10}, {0, 0, 30, 20}, nullptr);
  EXPECT_EQ(popup_.get_window()->get_rect().left, 0);
  EXPECT_EQ(popup_.get_window()->get_rect().top, 0);
}

TEST_F(PopupMenu, OpeningAgainReplacesItAndItsWindowGoesWithItsOwnerOrItsTree) {
  Open({20, 30});
  Open({100, 100});
  EXPECT_EQ(tree_.top_level().size(), 2u);
  EXPECT_EQ(popup_.get_window()->get_rect().left, 100);
  EXPECT_TRUE(chosen_.empty());
  popup_.open(tree_, ui::menu(), {0, 0}, kScreen, nullptr);  // an empty menu shows nothing
  EXPECT_FALSE(popup_.is_open());
  EXPECT_EQ(tree_.top_level().size(), 1u);
  EXPECT_EQ(tree_.focus(), owner_window_);

  {
    ui::popup_menu short_lived;
    short_lived.open(tree_, sample_menu(), {0, 0}, kScreen, nullptr);
  }
  EXPECT_EQ(tree_.top_level().size(), 1u);
  EXPECT_EQ(tree_.capture(), nullptr);
  EXPECT_EQ(tree_.focus(), owner_window_);

  ui::popup_menu outliving;
  auto tree = std::make_unique<ui::window_tree>();
  outliving.open(*tree, sample_menu(), {0, 0}, kScreen, nullptr);
  tree.reset();
  EXPECT_FALSE(outliving.is_open());
  outliving.close();  // touches nothing of the tree that went
}

constexpr int32_t kSine = 21, kSaw = 22, kAdsr = 23, kAbout = 24;

// "Insert" opens "Sound" (two items and "Envelopes", which opens one more) below "About".
ui::menu nested_menu() {
  ui::menu m;
  m.append(kAbout, "About...");
  ui::menu& insert = m.append_popup("&Insert");
  ui::menu& sound = insert.append_popup("Sound");
  sound.append(kSine, "Sine");
  sound.append(kSaw, "Saw");
  sound.append_popup("Envelopes").append(kAdsr, "ADSR");
  return m;
}

class Submenus : public PopupMenu {
 protected:
  void Open(ui::point at = {20, 30}, ui::rect bounds = kScreen) {
    popup_.open(tree_, nested_menu(), at, bounds, [this](int32_t command) { chosen_.push_back(command); });
  }
  // The centre of an item of a level in tree coordinates.
  ui::point At(std::size_t item, std::size_t level) {
    const ui::rect r = popup_.get_window(level)->get_rect();
    const ui::point c = centre_of(popup_.item_rect(item, level));
    return {r.left + c.x, r.top + c.y};
  }
  void Hover(std::size_t item, std::size_t level) { tree_.mouse(ui::mouse_event::move, 0, At(item, level)); }
  void Keys(std::initializer_list<uint32_t> keys) {
    for (uint32_t key : keys) Key(key);
  }
};

TEST_F(Submenus, APopupItemOpensItsSubmenuBesideItAndItsItemsChoose) {
  Open();
  Hover(1, 0);
  ASSERT_EQ(popup_.depth(), 2u);
  const ui::rect parent = popup_.get_window(0)->get_rect();
  const ui::rect inner = popup_.get_window(1)->get_rect();
  EXPECT_EQ(inner.left, parent.right);
  EXPECT_EQ(inner.top + popup_.item_rect(0, 1).top, parent.top + popup_.item_rect(1, 0).top);
  EXPECT_EQ(tree_.capture(), popup_.get_window(0));

  // Legible: the open submenu's row shows its text, and each popup row its arrow.
  ui::canvas screen(400, 300);
  tree_.paint(screen);
  const auto on_screen = [&](std::size_t item, std::size_t level) {
    const ui::rect r = popup_.get_window(level)->get_rect();
    return ui::offset(popup_.item_rect(item, level), r.left, r.top);
  };
  EXPECT_TRUE(has_ink(screen, on_screen(0, 1)));
  const auto arrow = [&](std::size_t item, std::size_t level) {
    ui::rect r = on_screen(item, level);
    r.left = r.right - 12;
    return r;
  };
  EXPECT_TRUE(has_ink(screen, arrow(0, 1)));
  EXPECT_FALSE(has_ink(screen, arrow(0, 0)));  // "About..." opens nothing
  // The lit popup row is drawn in the highlight.
  EXPECT_EQ(screen.pixel(on_screen(1, 0).left + 1, on_screen(1, 0).top + 1), ui::popup_menu::kHighlightColour);

  Hover(0, 1);  // "Sound" opens the third level
  ASSERT_EQ(popup_.depth(), 3u);
  EXPECT_EQ(popup_.highlighted(0), 1);
  Hover(0, 0);  // another item of the first level closes both submenus
  EXPECT_EQ(popup_.depth(), 1u);
  EXPECT_EQ(tree_.top_level().size(), 2u);

  Hover(1, 0);
  Hover(0, 1);
  Hover(1, 2);
  tree_.mouse(ui::mouse_event::right_down, 0, At(1, 2));
  EXPECT_EQ(chosen_, std::vector<int32_t>{kSaw});
  EXPECT_FALSE(popup_.is_open());
  EXPECT_EQ(tree_.top_level().size(), 1u);
  EXPECT_EQ(tree_.capture(), nullptr);
  EXPECT_EQ(tree_.focus(), owner_window_);
  EXPECT_EQ(owner_.inputs, 0);
}

TEST_F(Submenus, KeysAndPressesOpenCloseAndChooseAcrossTheLevels) {
  struct step {
    const char* name;
    std::function<void()> input;
    std::vector<int32_t> chosen;
    std::size_t depth;  // after the input; 0 closed
  };
  const step steps[] = {
      {"Down to Insert, Right opens it with its first item lit",
       [&] {
         Keys({ui::keys::kDown, ui::keys::kDown, ui::keys::kRight});
         EXPECT_EQ(popup_.highlighted(1), 0);
       },
       {},
       2},
      {"Return opens a submenu too, and chooses in it",
       [&] {
         Keys({ui::keys::kUp, ui::keys::kReturn, ui::keys::kReturn, ui::keys::kDown, ui::keys::kReturn});
       },
       {kSaw},
       0},
      {"Left closes the innermost level only",
       [&] {
         Keys({ui::keys::kUp, ui::keys::kRight, ui::keys::kRight, ui::keys::kLeft});
         EXPECT_EQ(popup_.highlighted(1), 0);
       },
       {},
       2},
      {"Escape closes a submenu, then the menu",
       [&] {
         Keys({ui::keys::kUp, ui::keys::kRight, ui::keys::kEscape});
         EXPECT_EQ(popup_.depth(), 1u);
         Keys({ui::keys::kEscape});
       },
       {},
       0},
      {"Right on a plain item opens nothing",
       [&] {
         Keys({ui::keys::kDown, ui::keys::kRight});
       },
       {},
       1},
      {"a press on a popup item opens it and chooses nothing", [&] { Press(At(1, 0)); }, {}, 2},
      {"a press outside every level closes them all",
       [&] {
         Hover(1, 0);
         Hover(0, 1);
         Press({390, 290});
       },
       {},
       0},
      {"a move outside keeps the submenus open",
       [&] {
         Hover(1, 0);
         tree_.mouse(ui::mouse_event::move, 0, {390, 290});
       },
       {},
       2},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.name);
    chosen_.clear();
    Open();
    s.input();
    EXPECT_EQ(chosen_, s.chosen);
    EXPECT_EQ(popup_.depth(), s.depth);
    EXPECT_EQ(tree_.top_level().size(), 1 + s.depth);
    if (s.depth == 0) {
      EXPECT_EQ(tree_.focus(), owner_window_);
    }
    popup_.close();
    EXPECT_EQ(tree_.top_level().size(), 1u);
    EXPECT_EQ(owner_.inputs, 0);
  }
}

TEST_F(Submenus, ASubmenuWithNoRoomAtTheRightOpensAtTheLeftInsideTheBounds) {
  Open({330, 280});
  Hover(1, 0);
  ASSERT_EQ(popup_.depth(), 2u);
  const ui::rect parent = popup_.get_window(0)->get_rect();
  const ui::rect inner = popup_.get_window(1)->get_rect();
  EXPECT_EQ(inner.right, parent.left);
  EXPECT_LE(inner.bottom, kScreen.bottom);
  EXPECT_GE(inner.left, kScreen.left);
}

// Forty items, commands 100 and on: taller than a 200-pixel screen; "Long" opens them off a
// short menu.
constexpr int32_t kFirstOfMany = 100;
constexpr std::size_t kMany = 40;
ui::menu many_items() {
  ui::menu m;
  for (std::size_t i = 0; i < kMany; ++i)
    m.append(kFirstOfMany + static_cast<int32_t>(i), "Item " + std::to_string(i));
  return m;
}

class TallMenus : public Submenus {
 protected:
  static constexpr ui::rect kShort{0, 0, 400, 200};
  void OpenTall(const ui::menu& items) {
    popup_.open(tree_, items, {20, 30}, kShort, [this](int32_t command) { chosen_.push_back(command); });
  }
  // Whether the item's whole row shows between the level's arrow strips.
  bool Shows(std::size_t item, std::size_t level = 0) {
    const ui::rect r = popup_.item_rect(item, level);
    const int32_t height = popup_.get_window(level)->get_rect().height();
    return r.top >= ui::popup_menu::kScrollStrip && r.bottom <= height - ui::popup_menu::kScrollStrip;
  }
  ui::point Middle() { return centre_of(popup_.get_window()->get_rect()); }
  ui::point Strip(bool bottom, std::size_t level = 0) {
    const ui::rect r = popup_.get_window(level)->get_rect();
    return {(r.left + r.right) / 2,
            bottom ? r.bottom - ui::popup_menu::kScrollStrip / 2 : r.top + ui::popup_menu::kScrollStrip / 2};
  }
};

TEST_F(TallMenus, ALevelTallerThanItsBoundsScrollsSoThatTheMouseReachesEveryItem) {
  const std::size_t last = kMany - 1;
  const int32_t last_command = kFirstOfMany + static_cast<int32_t>(last);
  struct road {
    const char* name;
    std::function<void()> scroll;
  };
  const road roads[] = {
      {"presses on the bottom strip",
       [&] {
         for (std::size_t i = 0; i < kMany && !Shows(last); ++i) Press(Strip(true));
       }},
      {"the wheel turned towards the user",
       [&] {
         for (std::size_t i = 0; i < kMany && !Shows(last); ++i) tree_.wheel(-120, 0, Middle());
       }},
  };
  for (const road& r : roads) {
    SCOPED_TRACE(r.name);
    chosen_.clear();
    OpenTall(many_items());
    ASSERT_TRUE(popup_.is_open());
    // As tall as the bounds, at their top; the first rows show, the last do not.
    EXPECT_EQ(popup_.get_window()->get_rect().top, kShort.top);
    EXPECT_EQ(popup_.get_window()->get_rect().bottom, kShort.bottom);
    EXPECT_TRUE(Shows(0));
    EXPECT_FALSE(Shows(last));
    r.scroll();
    ASSERT_TRUE(Shows(last));
    EXPECT_FALSE(Shows(0));
    // A press on a strip, over the rows scrolled under it, chooses nothing.
    EXPECT_TRUE(chosen_.empty());
    EXPECT_TRUE(popup_.is_open());
    Press(At(last, 0));
    EXPECT_EQ(chosen_, std::vector<int32_t>{last_command});
  }

  // Back up by the wheel, and no further than the first row.
  OpenTall(many_items());
  const int32_t first_top = popup_.item_rect(0).top;
  tree_.wheel(-120, 0, Middle());
  EXPECT_LT(popup_.item_rect(0).top, first_top);
  for (int i = 0; i < 30; ++i) tree_.wheel(120, 0, Middle());
  EXPECT_EQ(popup_.item_rect(0).top, first_top);

  // The keys scroll the lit item into view: Up from none lights the last.
  Key(ui::keys::kUp);
  EXPECT_EQ(popup_.highlighted(), static_cast<int>(last));
  EXPECT_TRUE(Shows(last));
  Key(ui::keys::kDown);
  EXPECT_TRUE(Shows(0));
  popup_.close();

  // A submenu too tall for the bounds scrolls in the same way.
  ui::menu outer;
  outer.append(kAbout, "About...");
  outer.append_popup("Long") = many_items();
  chosen_.clear();
  OpenTall(outer);
  Hover(1, 0);
  ASSERT_EQ(popup_.depth(), 2u);
  EXPECT_EQ(popup_.get_window(1)->get_rect().top, kShort.top);
  EXPECT_EQ(popup_.get_window(1)->get_rect().bottom, kShort.bottom);
  for (std::size_t i = 0; i < kMany && !Shows(last, 1); ++i) Press(Strip(true, 1));
  ASSERT_TRUE(Shows(last, 1));
  Press(At(last, 1));
  EXPECT_EQ(chosen_, std::vector<int32_t>{last_command});
}

TEST_F(TallMenus, ARowScrolledHalfUnderAStripLeavesTheFrameWhole) {
  OpenTall(many_items());
  const ui::rect r = popup_.get_window()->get_rect();
  // The frame's colour, where no row reaches: the middle of its left side.
  const auto frame_is_whole = [&] {
    ui::canvas screen(400, 300);
    tree_.paint(screen);
    const ui::colour frame = screen.pixel(r.left, (r.top + r.bottom) / 2);
    EXPECT_NE(frame, ui::popup_menu::kFaceColour);
    int broken = 0;
    for (int32_t x = r.left; x < r.right; ++x)
      broken += (screen.pixel(x, r.top) != frame) + (screen.pixel(x, r.bottom - 1) != frame);
    for (int32_t y = r.top; y < r.bottom; ++y)
      broken += (screen.pixel(r.left, y) != frame) + (screen.pixel(r.right - 1, y) != frame);
    return broken == 0;
  };
  EXPECT_TRUE(frame_is_whole());
  // The first row lit, then scrolled by a row: the top of it now lies above the rows' room.
  tree_.mouse(ui::mouse_event::move, 0, At(0, 0));
  ASSERT_EQ(popup_.highlighted(), 0);
  Press(Strip(true));
  ASSERT_LT(popup_.item_rect(0).top, 0);
  ASSERT_GT(popup_.item_rect(0).bottom, 0);
  EXPECT_TRUE(frame_is_whole());
}

TEST_F(TallMenus, ScrollingALevelClosesTheSubmenusOpenFromIt) {
  // Taller than the bounds, with "More" among its first rows: it shows after a scroll too.
  constexpr std::size_t kMore = 5;
  ui::menu outer;
  for (std::size_t i = 0; i < kMany; ++i) {
    if (i == kMore) outer.append_popup("More") = sample_menu();
    else outer.append(kFirstOfMany + static_cast<int32_t>(i), "Item");
  }
  struct road {
    const char* name;
    std::function<void()> scroll;
  };
  const road roads[] = {
      {"a press on the bottom strip", [&] { Press(Strip(true)); }},
      {"the wheel", [&] { tree_.wheel(-120, 0, Middle()); }},
  };
  for (const road& r : roads) {
    SCOPED_TRACE(r.name);
    OpenTall(outer);
    Hover(kMore, 0);
    ASSERT_EQ(popup_.depth(), 2u);
    const int32_t row_top = popup_.item_rect(kMore).top;
    r.scroll();
    ASSERT_LT(popup_.item_rect(kMore).top, row_top);
    // The submenu no longer stands beside the row that opened it.
    EXPECT_EQ(popup_.depth(), 1u);
    EXPECT_EQ(tree_.top_level().size(), 2u);
    EXPECT_EQ(tree_.capture(), popup_.get_window(0));
    // Back on the row where it now is, the submenu opens beside it again.
    Hover(kMore, 0);
    ASSERT_EQ(popup_.depth(), 2u);
    EXPECT_EQ(popup_.get_window(1)->get_rect().top + popup_.item_rect(0, 1).top,
              popup_.get_window(0)->get_rect().top + popup_.item_rect(kMore).top);
    popup_.close();
  }
}

}  // namespace

}  // namespace popup_menu_test
