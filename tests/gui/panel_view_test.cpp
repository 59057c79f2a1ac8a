// The root view of a panel on its skin's background, and the panel view window that the editor
// shows it in: painting, selection by click and box, skin commands and the relayed commands.
#include <unistd.h>

#include <filesystem>

#include "core/cug.h"
#include "core/skin_list.h"
#include "gui/panel_view_window.h"
#include "gui/scroll_decorator.h"
#include "gui/skin_folder.h"
#include "platform/ui/keys.h"
#include "platform/ui/popup_menu.h"
#include "tests/gui/skin_test_files.h"
#include "tests/gui/view_fixture.h"
#include "tests/support/test_parameter.h"

namespace panel_view_test {

namespace fs = std::filesystem;

using namespace gui_test;

namespace {

constexpr int kTileWidth = 16;
constexpr int kTileHeight = 8;

// Every pixel of the picture differs from its neighbours, so a tile placed wrongly shows.
ui::colour pattern(int x, int y) { return ui::rgb(x * 15, y * 30, 77); }

ui::canvas patterned_tile() {
  ui::canvas picture(kTileWidth, kTileHeight);
  for (int y = 0; y < kTileHeight; ++y)
    for (int x = 0; x < kTileWidth; ++x) picture.fill_rect({x, y, x + 1, y + 1}, pattern(x, y));
  return picture;
}

class PanelView : public ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    root_dir_ = fs::temp_directory_path() / ("rv_panel_view_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_dir_);
    skin_test::write_file(root_dir_ / "Stripes" / "background.bmp", skin_test::bmp_of(patterned_tile()));
    skin_test::write_file(root_dir_ / "Plain" / "background.bmp",
                          skin_test::bmp_of(ui::canvas(kTileWidth, kTileHeight, kPlain)));
    skin::set_skins_root(root_dir_.string());
    SkinList::AddRef();
    root_->SetSkin("Stripes");
  }
  void TearDown() override {
    ViewFixture::TearDown();
    SkinList::Release();
    skin::set_skins_root(std::string());
    fs::remove_all(root_dir_);
  }

  CUG* AddPanelBox(doc_rect r) {
    CUG* box = AddBox(r);
    box->SetRect(kViewPanel, r);
    return box;
  }

  ui::canvas PaintAll() {
    ui::canvas screen(400, 300);
    for (ui::window* w : tree_.top_level()) tree_.invalidate(w);
    tree_.paint(screen);
    return screen;
  }

  static constexpr ui::colour kPlain = ui::rgb(40, 200, 90);
  fs::path root_dir_;
};

TEST_F(PanelView, TheSkinBackgroundIsTiledFromTheTopLeftOnEveryRepaint) {
  CMyView* view = OpenView(kViewPanel);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->GetBackground(), nullptr);
  const ui::canvas screen = PaintAll();
  for (auto [x, y] : {std::pair{3, 5}, {0, 0}, {kTileWidth - 1, kTileHeight - 1}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    EXPECT_EQ(screen.pixel(x, y), pattern(x, y));
    EXPECT_EQ(screen.pixel(x + kTileWidth, y), pattern(x, y));
    EXPECT_EQ(screen.pixel(x + 5 * kTileWidth, y + 7 * kTileHeight), pattern(x, y));
  }
  // A repaint of a part narrower than a tile, away from the grid, keeps the grid.
  ui::canvas part(400, 300);
  tree_.invalidate(host_->GetCWnd(), {21, 3, 30, 6});
  tree_.paint(part);
  EXPECT_EQ(part.pixel(21, 3), pattern(21 - kTileWidth, 3));
  EXPECT_EQ(part.pixel(29, 5), pattern(29 - kTileWidth, 5));
}

TEST_F(PanelView, TheSkinCommandReloadsTheBackgroundAtOnce) {
  CMyView* view = OpenView(kViewPanel);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(skin::find_skin("Plain", nullptr), nullptr);
  const int plain = SkinList::IndexOf("Plain");
  ASSERT_GE(plain, 0);
  view->OnCommand(CMyView::kFirstSkinCommand + plain, 0, 0);
  EXPECT_EQ(root_->GetSkin(), "Plain");
  EXPECT_EQ(PaintAll().pixel(20, 20), kPlain);
}

TEST_F(PanelView, AClickSelectsTheControlUnderItAndOneOnTheBackgroundClearsTheSelection) {
  CUG* box = AddPanelBox({40, 40, 80, 64});
  ASSERT_NE(OpenView(kViewPanel), nullptr);
  Click(50, 50);
  EXPECT_TRUE(box->GetSelectedFlag());
  Click(200, 200);
  EXPECT_FALSE(box->GetSelectedFlag());
}

TEST_F(PanelView, ABoxDraggedOnEmptySpaceSelectsWhatLiesWhollyInsideIt) {
  CUG* inside = AddPanelBox({40, 40, 80, 64});
  CUG* across = AddPanelBox({100, 40, 160, 64});
  struct drag {
    const char* name;
    ui::point from, to;
    bool inside, across;
  };
  const drag drags[] = {
      {"top-left to bottom-right", {30, 30}, {120, 90}, true, false},
      {"bottom-right to top-left", {120, 90}, {30, 30}, true, false},
      {"right edge on the box's corner excluded", {30, 30}, {80, 64}, false, false},
      {"both", {30, 30}, {170, 90}, true, true},
      {"4 by 4 is too small", {300, 200}, {304, 204}, false, false},
  };
  ASSERT_NE(OpenView(kViewPanel), nullptr);
  for (const drag& d : drags) {
    SCOPED_TRACE(d.name);
    across->SetSelected(true, false);
    Press(d.from.x, d.from.y);
    Move((d.from.x + d.to.x) / 2, (d.from.y + d.to.y) / 2);
    Move(d.to.x, d.to.y);
    Release(d.to.x, d.to.y);
    EXPECT_EQ(inside->GetSelectedFlag(), d.inside);
    EXPECT_EQ(across->GetSelectedFlag(), d.across);
  }
}

class PanelViewWindow : public PanelView {
 protected:
  // What the editor does on open.
  void Open(CRavelcordViewVST& window) {
    window.SetDocOb(root_);
    window.SetRectTo({0, 0, 200, 100});
    window.SetParentWindow(&tree_);
    root_->BuildClientView(window);
    window.Show();
  }
};

TEST_F(PanelViewWindow, EveryOpenBuildsThePanelAfreshAndCloseTakesItAway) {
  CRavelcordViewVST window(&app_);
  for (int cycle = 0; cycle < 2; ++cycle) {
    SCOPED_TRACE(cycle);
    Open(window);
    auto* view = dynamic_cast<CMyView*>(window.GetContent());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetViewType(), kViewPanel);
    EXPECT_EQ(view->GetRect().width(), 200);
    EXPECT_EQ(PaintAll().pixel(kTileWidth + 2, 1), pattern(2, 1));
    EXPECT_NE(root_->GetOpenViews() & kViewPanel, 0);
    window.Hide();
    EXPECT_EQ(window.GetContent(), nullptr);
    EXPECT_TRUE(tree_.top_level().empty());
  }
}

TEST_F(PanelViewWindow, OnlyItsCommandRangesAreRelayedAndMovesWithoutCaptureAreDropped) {
  for (auto [id, relayed] : {std::pair{34908, false},
                             {34909, true},
                             {34912, true},
                             {34913, false},
                             {34915, true},
                             {34923, true},
                             {34926, false},
                             {34927, true},
                             {35127, true},
                             {35128, false}})
    EXPECT_EQ(CRavelcordViewBase::IsRelayedCommand(id), relayed) << id;

  CRavelcordViewVST window(&app_);
  Open(window);
  const int plain = (skin::find_skin("Plain", nullptr), SkinList::IndexOf("Plain"));
  tree_.mouse(ui::mouse_event::right_down, 0, {50, 50});
  EXPECT_EQ(window.GetMenuTarget(), window.GetContent());
  // The skin commands never reach the root view through this window.
  EXPECT_FALSE(window.RelayCommand(CMyView::kFirstSkinCommand + plain));
  EXPECT_EQ(root_->GetSkin(), "Stripes");
  // A release with no press before it finds no capture and selects nothing.
  CUG* box = AddPanelBox({10, 10, 190, 90});
  Release(50, 50);
  EXPECT_FALSE(box->GetSelectedFlag());
  window.Hide();
}

// A root view that counts the about boxes it is asked for.
class AboutCountingView : public CMyView {
 public:
  AboutCountingView() : CMyView(kViewPanel) {}
  void ShowAboutBox() override { ++abouts; }
  int abouts = 0;
};

class PanelViewMenu : public PanelViewWindow {
 protected:
  void SetUp() override {
    PanelViewWindow::SetUp();
    document_.info_text = "A patch to play";
  }
  // The editor's open, with a root view that counts its about boxes.
  AboutCountingView* OpenCounting(CRavelcordViewVST& window) {
    auto* view = new AboutCountingView;
    window.SetDocOb(root_);
    window.SetRectTo({0, 0, 200, 100});
    window.SetParentWindow(&tree_);
    window.AddOwnedChild(view, false);
    view->SetRectTo({0, 0, 200, 100});
    view->SetContainer(root_);
    window.Show();
    return view;
  }
  void RightClick(int x, int y) { tree_.mouse(ui::mouse_event::right_down, 0, {x, y}); }
  ui::rect FirstItem(const ui::popup_menu& popup) {
    const ui::rect at = popup.get_window()->get_rect();
    return ui::offset(popup.item_rect(0), at.left, at.top);
  }
};

TEST_F(PanelViewMenu, ARightClickOnTheEmptyPanelShowsItsMenuWhoseAboutReachesTheRootView) {
  CUG* box = AddPanelBox({150, 10, 190, 30});
  CRavelcordViewVST window(&app_);
  AboutCountingView* view = OpenCounting(window);
  const ui::popup_menu& popup = window.GetPopupMenu();
  RightClick(50, 50);
  ASSERT_TRUE(popup.is_open());
  EXPECT_EQ(tree_.top_level().size(), 2u);
  EXPECT_EQ(popup.get_window()->get_rect().left, 50);
  EXPECT_TRUE(has_ink(PaintAll(), FirstItem(popup)));
  Press(centre_of(FirstItem(popup)).x, centre_of(FirstItem(popup)).y);
  EXPECT_EQ(view->abouts, 1);
  EXPECT_FALSE(popup.is_open());
  EXPECT_EQ(tree_.top_level().size(), 1u);

  // While it is open the menu has the mouse: a press on a control outside it only closes it.
  RightClick(50, 50);
  ASSERT_TRUE(popup.is_open());
  Click(170, 20);
  EXPECT_FALSE(popup.is_open());
  EXPECT_FALSE(box->GetSelectedFlag());
  // Escape closes it with no command. The menu is a window of its own over the panel: where it
  // stood, the panel shows as it did before it opened.
  const ui::canvas before = PaintAll();
  RightClick(50, 50);
  ASSERT_TRUE(popup.is_open());
  EXPECT_EQ(popup.get_window()->surface(), ui::surface_kind::popup);
  const ui::rect covered = popup.get_window()->get_rect();
  tree_.key(ui::keys::kEscape, true);
  EXPECT_FALSE(popup.is_open());
  EXPECT_EQ(view->abouts, 1);
  const ui::canvas after = PaintAll();
  int changed = 0;
  for (int32_t y = covered.top; y < covered.bottom; ++y)
    for (int32_t x = covered.left; x < covered.right; ++x) changed += before.pixel(x, y) != after.pixel(x, y);
  EXPECT_EQ(changed, 0);

  // Without an info text the menu has no items and nothing opens.
  document_.info_text.clear();
  RightClick(50, 50);
  EXPECT_FALSE(popup.is_open());
  window.Hide();
}

TEST_F(PanelViewMenu, NearTheBottomRightCornerItStaysInsideTheViewAndHidingTheViewTakesItAway) {
  CRavelcordViewVST window(&app_);
  OpenCounting(window);
  RightClick(198, 98);
  const ui::popup_menu& popup = window.GetPopupMenu();
  ASSERT_TRUE(popup.is_open());
  const ui::rect r = popup.get_window()->get_rect();
  EXPECT_GE(r.left, 0);
  EXPECT_GE(r.top, 0);
  EXPECT_EQ(r.right, 200);
  EXPECT_EQ(r.bottom, 100);
  window.Hide();
  EXPECT_FALSE(popup.is_open());
  EXPECT_TRUE(tree_.top_level().empty());
  EXPECT_EQ(tree_.capture(), nullptr);
}

// A node that offers one relayed command and records where its menu was filled and where the
// command came.
class MenuRecorder : public CPaintObject {
 public:
  explicit MenuRecorder(ui::rect r) { SetRectTo(r); }
  visual_size GetMinSize() override { return {GetRect().width(), GetRect().height()}; }
  void FillContextMenu(ui::menu& menu, int x, int y) override {
    filled_at = {x, y};
    menu.append(kCommand, "Properties...");
  }
  void OnCommand(int id, int x, int y) override {
    command = id;
    command_at = {x, y};
  }
  static constexpr int kCommand = 34916;
  ui::point filled_at{-1, -1};
  ui::point command_at{-1, -1};
  int command = 0;
};

TEST_F(PanelViewMenu, AMenuFromAScrolledFrameRelaysItsCommandToThePointItWasOpenedAt) {
  CRavelcordViewVST window(&app_);
  AboutCountingView* view = OpenCounting(window);
  // A frame at 20,20 of the panel, scrolled 30 down, over a content taller than it.
  auto* frame = new ScrollDecorator;
  auto* content = new MenuRecorder({0, 0, 120, 200});
  frame->AddOwnedChild(content, false);
  view->AddOwnedChild(frame, false);
  frame->SetRectTo({20, 20, 140, 80});
  frame->Show();
  frame->SetScrollPos(0, 30);
  // A right click on the root's own area first, so that the root keeps a point of its own.
  RightClick(180, 90);
  tree_.key(ui::keys::kEscape, true);

  RightClick(20 + 15, 20 + 10);
  EXPECT_EQ(content->filled_at, (ui::point{15, 40}));
  const ui::popup_menu& popup = window.GetPopupMenu();
  ASSERT_TRUE(popup.is_open());
  Press(centre_of(FirstItem(popup)).x, centre_of(FirstItem(popup)).y);
  EXPECT_EQ(content->command, MenuRecorder::kCommand);
  EXPECT_EQ(content->command_at, (ui::point{15, 40}));
  EXPECT_EQ(window.GetMenuTarget(), nullptr);
  window.Hide();
}

TEST_F(PanelViewMenu, AProgramMenuListsTheParametersItemsAndSendsTheChosenOnesCommand) {
  CRavelcordViewVST window(&app_);
  AboutCountingView* view = OpenCounting(window);
  auto* node = new MenuRecorder({10, 10, 60, 40});
  view->AddOwnedChild(node, false);
  node->Show();
  const TestParameter programs("Program Name", kDatatypeList, "Init,Bass,Lead");
  node->ShowProgramMenu({30, 20}, programs);
  const ui::popup_menu& popup = window.GetPopupMenu();
  ASSERT_TRUE(popup.is_open());
  ASSERT_EQ(window.GetContextMenu().items().size(), 3u);
  EXPECT_EQ(window.GetContextMenu().items()[2].text, "Lead");
  EXPECT_EQ(window.GetContextMenu().items()[2].command, kCommandFirstProgram + 2);
  const ui::rect at = popup.get_window()->get_rect();
  const ui::rect third = ui::offset(popup.item_rect(2), at.left, at.top);
  Press(centre_of(third).x, centre_of(third).y);
  EXPECT_EQ(node->command, kCommandFirstProgram + 2);

  // A range past the program commands' ids is cut to them.
  const TestParameter huge("Program", kDatatypeList, "range 0,100000");
  node->ShowProgramMenu({30, 20}, huge);
  EXPECT_EQ(window.GetContextMenu().items().size(),
            static_cast<size_t>(kCommandLastProgram - kCommandFirstProgram + 1));
  tree_.key(ui::keys::kEscape, true);
  window.Hide();
}

}  // namespace

}  // namespace panel_view_test
