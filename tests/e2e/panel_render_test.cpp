// Patches' panels painted by the off-screen renderer (rvpanel) as the plug-in's editor shows them:
// what a user would see of a skin's tiled background, a group box, a sub-panel, a tab box and a
// scrolled sub-panel, and the clicks a script gives them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/control.h"
#include "core/panel_box2.h"
#include "core/plug.h"
#include "core/portal.h"
#include "gui/group.h"
#include "gui/my_text_label.h"
#include "gui/owner_drawn_host.h"
#include "gui/scroll_decorator.h"
#include "gui/tab_box.h"
#include "gui/tab_box_view.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/png_file.h"
#include "platform/ui/tool_tip.h"
#include "tests/e2e/host_runner.h"
#include "tests/e2e/skin_faces.h"
#include "tests/support/panel_records.h"
#include "tests/support/patch_writer.h"

namespace panel_render_test {

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Skin bitmap words are 0xBBGGRR00; the picture's pixels come back as 0xffRRGGBB.
uint32_t word_of(ui::colour c) { return (c & 0xffu) << 24 | (c & 0xff00u) << 8 | (c >> 8 & 0xff00u); }

constexpr ui::colour kBackground = 0xff203040u;
// The ground of a self-drawn control's face, on which it paints its own: 4 pixels in from the
// corner of its frame (a frame on the panel draws no face of its own).
constexpr ui::colour kFace = CMyOwnerDrawn::kBackgroundColour;
constexpr int kFaceFrame = 103;  // a 100 by 100 face in its frame

class PanelRender : public ::testing::Test {
 protected:
  // The main container shows the skin "Plain", whose background is the tile given (one colour
  // by default).
  void SetUp() override { UseBackground(1, 1, {kBackground}); }

  void UseBackground(int32_t w, int32_t h, const std::vector<ui::colour>& pixels) {
    auto skin = std::make_shared<std::vector<std::unique_ptr<SkinInfo>>>();
    skin->push_back(std::make_unique<SkinInfo>(nullptr, "Plain", 0));
    std::vector<uint32_t> words;
    for (ui::colour c : pixels) words.push_back(word_of(c));
    auto background = std::make_unique<CAnimBitmap>("background");
    background->SetPicture(w, h, std::move(words), false);
    skin->front()->AddBitmap(std::move(background));
    patch.header.skins_included = 1;
    patch.header.skin_list = [skin](CArchive& ar) { fixture::write_skin_list(ar, *skin); };
    patch.main().SetSkin("Plain");
  }

  template <class T>
  T* Add(const std::string& type_name, CContainer* into = nullptr) {
    CContainer& container = into ? *into : patch.main();
    return dynamic_cast<T*>(container.AddChild(CDocOb::CreateByTypeName(type_name)));
  }

  // A "Scope": a control with a face of its own, placed at r's corner, 100 by 100 whatever r's
  // size (its frame is resizable and keeps the size it is stored with).
  CUG* AddFace(doc_rect r, CContainer* into = nullptr) {
    CUG* scope = patch.add("Scope", into);
    scope->SetRect(kViewPanel,
                   {r.left, r.top, r.left + kFaceFrame, r.top + kFaceFrame + skin_faces::title_height()});
    return scope;
  }
  // The unwired scope's face fills r exactly: its ground shows in every corner and nowhere just
  // outside them, and covers all of it but its grid and labels.
  static bool ShowsFace(const ui::canvas& picture, ui::rect r) {
    const int ground = Count(picture, r, [](ui::colour c) { return c == kFace; });
    const ui::point inside[] = {
        {r.left, r.top}, {r.right - 1, r.top}, {r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}};
    const ui::point outside[] = {
        {r.left - 1, r.top - 1}, {r.right, r.top - 1}, {r.left - 1, r.bottom}, {r.right, r.bottom}};
    for (const ui::point p : inside)
      if (picture.pixel(p.x, p.y) != kFace) return false;
    for (const ui::point p : outside)
      if (picture.pixel(p.x, p.y) == kFace) return false;
    return ground > r.width() * r.height() * 9 / 10;
  }

  // A container of the main panel shown in a sub-panel at r.
  CPortal* AddSubPanel(CContainer* shown, doc_rect r, int32_t scroll_mode) {
    auto* portal = Add<CPortal>("Sub Panel");
    for (int index = 1; index < 8 && portal->GetShownName() != shown->GetTitle(); ++index)
      portal->SetSubPanelIndex(index);
    EXPECT_EQ(portal->GetShownName(), shown->GetTitle());
    portal->SetScrollBarMode(scroll_mode);
    portal->SetRect(kViewPanel, r);
    return portal;
  }

  CContainer* AddContainer(const std::string& title) {
    auto* container = static_cast<CContainer*>(patch.add("Container"));
    container->SetTitle(title);
    // Off the main panel, so that only the sub-panels show what it holds.
    container->SetRect(kViewPanel, {380, 280, 390, 290});
    return container;
  }

  // The panel after the script's steps; a failed run is a fatal failure.
  ui::canvas Render(const std::vector<std::string>& steps = {}) {
    const std::string plugin = folder.file("Panel.so");
    patch.write_data_file_for(plugin);
    return skin_faces::panel_picture(plugin, steps, folder, "panel-" + std::to_string(++renders) + ".png", last);
  }

  // How many pixels of r (right and bottom exclusive) pass the test.
  static int Count(const ui::canvas& picture, ui::rect r, const std::function<bool(ui::colour)>& test) {
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) count += test(picture.pixel(x, y)) ? 1 : 0;
    return count;
  }
  static int NotBackground(const ui::canvas& picture, ui::rect r) {
    return Count(picture, r, [](ui::colour c) { return c != kBackground; });
  }

  static std::string At(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

  fixture::PatchWriter patch;
  host_runner::temp_folder folder;
  host_runner::run_result last;
  int renders = 0;
};

TEST_F(PanelRender, TheSkinsBackgroundIsTiledOverTheWholePanel) {
  // An odd-sized tile of distinct colours, so that a slip of one pixel shows.
  std::vector<ui::colour> tile;
  for (int i = 0; i < 15; ++i)
    tile.push_back(ui::rgb(static_cast<uint8_t>(16 * i), static_cast<uint8_t>(255 - 8 * i), 77));
  UseBackground(5, 3, tile);
  patch.header.panel_width = 203;
  patch.header.panel_height = 101;
  const ui::canvas picture = Render();
  ASSERT_EQ(picture.width(), 203);
  ASSERT_EQ(picture.height(), 101);
  int wrong = 0;
  for (int y = 0; y < 101; ++y)
    for (int x = 0; x < 203; ++x) wrong += picture.pixel(x, y) != tile[static_cast<size_t>(y % 3 * 5 + x % 5)];
  EXPECT_EQ(wrong, 0);
  EXPECT_THAT(last.out, HasSubstr("panel 203 x 101"));
}

TEST_F(PanelRender, AGroupBoxDrawsItsFrameAndTitleAtItsRectangleOnly) {
  auto* group = Add<CPanelBox2>("Panel Group");
  ASSERT_NE(group, nullptr);
  group->SetTitle("Filter");
  group->SetRect(kViewPanel, {40, 60, 240, 200});
  const ui::canvas picture = Render();
  // Nothing outside the box's rectangle, nothing in its middle.
  EXPECT_EQ(NotBackground(picture, {0, 0, 400, 60}), 0);
  EXPECT_EQ(NotBackground(picture, {0, 200, 400, 300}), 0);
  EXPECT_EQ(NotBackground(picture, {0, 0, 40, 300}), 0);
  EXPECT_EQ(NotBackground(picture, {240, 0, 400, 300}), 0);
  EXPECT_EQ(NotBackground(picture, {60, 100, 220, 180}), 0);
  // A frame line runs down each side and along the bottom, inside the rectangle's edges.
  const auto has_line = [&](ui::rect band, bool vertical) {
    for (int i = vertical ? band.left : band.top; i < (vertical ? band.right : band.bottom); ++i) {
      const ui::rect line =
          vertical ? ui::rect{i, band.top, i + 1, band.bottom} : ui::rect{band.left, i, band.right, i + 1};
      if (NotBackground(picture, line) == (vertical ? line.height() : line.width())) return true;
    }
    return false;
  };
  EXPECT_TRUE(has_line({40, 90, 56, 180}, true));
  EXPECT_TRUE(has_line({224, 90, 240, 180}, true));
  EXPECT_TRUE(has_line({60, 184, 220, 200}, false));
  // The title breaks the top line: its ink sits near the top-left corner.
  EXPECT_GT(NotBackground(picture, {48, 60, 100, 80}), 10);
}

TEST_F(PanelRender, ADamagedGroupBoxRectangleStillPaintsThePanel) {
  // Far beyond any panel: the box's edges lie off the picture, which shows the background.
  auto* group = Add<CPanelBox2>("Panel Group");
  ASSERT_NE(group, nullptr);
  group->SetTitle("Huge");
  group->SetRect(kViewPanel, {-2000000000, -2000000000, 2000000000, 2000000000});
  const ui::canvas picture = Render();
  EXPECT_EQ(NotBackground(picture, {0, 0, 400, 300}), 0);
}

TEST_F(PanelRender, ASubPanelShowsTheOtherContainersControls) {
  CContainer* bass = AddContainer("Bass");
  AddFace({0, 0, 40, 20}, bass);
  // Tall enough for the control's title strip and face.
  AddSubPanel(bass, {200, 150, 360, 290}, CPortal::kScrollNone);
  const ui::canvas picture = Render();
  // The shown container's control, 4 pixels in from the frame's corner, its face below its title.
  const int t = skin_faces::title_height();
  EXPECT_EQ(picture.pixel(200 + 4 + 20, 150 + 4 + t + 10), kFace);
  EXPECT_TRUE(ShowsFace(picture, {204, 154 + t, 304, 254 + t}));
  EXPECT_EQ(Count(picture, {310, 180, 350, 260}, [](ui::colour c) { return c == kFace; }), 0);
  EXPECT_EQ(NotBackground(picture, {0, 0, 190, 140}), 0);
}

TEST_F(PanelRender, ATabBoxShowsOnlyTheChosenTabsObjects) {
  // Objects placed in the box keep their rectangles in the box's coordinates; one comes before the
  // box in the panel's order, one after it.
  CUG* first = AddFace({20, 40, 160, 140});
  auto* tabs = Add<CTabBox>("Tabbed Box");
  ASSERT_NE(tabs, nullptr);
  tabs->SetTabList("Main,Effects");
  tabs->SetRect(kViewPanel, {20, 20, 380, 280});
  CUG* second = AddFace({180, 40, 320, 140});
  tabs->AddTagged(first, 0);
  tabs->AddTagged(second, 1);
  const auto faces = [](const ui::canvas& picture, ui::rect r) {
    return Count(picture, r, [](ui::colour c) { return c == kFace; });
  };

  // Each face lies below its title.
  const int t = skin_faces::title_height();
  const ui::canvas before = Render();
  EXPECT_TRUE(ShowsFace(before, {40, 60 + t, 140, 160 + t}));
  EXPECT_EQ(faces(before, {200, 60 + t, 300, 160 + t}), 0);
  // The tab that is not chosen has its name in the other tabs' colour: click its middle.
  int left = 400, right = -1;
  for (int y = 20; y < 20 + CTabBoxWnd::kTabStripHeight; ++y)
    for (int x = 20; x < 380; ++x)
      if (before.pixel(x, y) == CTabBoxWnd::kOtherTabColour) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_LT(left, right) << "no tab name drawn in the other tabs' colour";

  const ui::canvas after = Render({"--click", At((left + right) / 2, 25)});
  EXPECT_EQ(faces(after, {40, 60 + t, 140, 160 + t}), 0);
  EXPECT_TRUE(ShowsFace(after, {200, 60 + t, 300, 160 + t}));
  // Now the first tab's name is the one in the other tabs' colour.
  EXPECT_GT(Count(after, {20, 20, left, 40}, [](ui::colour c) { return c == CTabBoxWnd::kOtherTabColour; }), 0);
}

TEST_F(PanelRender, ASubPanelLargerThanItsFrameScrolls) {
  CContainer* big = AddContainer("Big");
  AddFace({20, 20, 100, 60}, big);
  AddFace({500, 400, 560, 440}, big);
  AddSubPanel(big, {40, 40, 240, 190}, CPortal::kScrollAuto);
  const auto is_track = [](ui::colour c) { return c == ScrollDecorator::kTrackColour; };

  const ui::canvas before = Render();
  // Bars along the frame's inner right and bottom edges (the frame's content starts 4 in).
  const int right = 240 - 4, bottom = 190 - 4;
  EXPECT_GT(
      Count(before, {right - ScrollDecorator::kBarSize, 44, right, bottom - ScrollDecorator::kBarSize}, is_track),
      0);
  EXPECT_GT(
      Count(before, {44, bottom - ScrollDecorator::kBarSize, right - ScrollDecorator::kBarSize, bottom}, is_track),
      0);
  EXPECT_EQ(before.pixel(44 + 20 + 40, 44 + 20 + 20), kFace);

  // A page down on the vertical bar, just above its lower arrow, and a page right on the other.
  const int bar_x = right - ScrollDecorator::kBarSize / 2, bar_y = bottom - ScrollDecorator::kBarSize / 2;
  const ui::canvas after = Render({"--click", At(bar_x, bottom - 2 * ScrollDecorator::kBarSize - 3), "--click",
                                   At(right - 2 * ScrollDecorator::kBarSize - 3, bar_y), "--shot",
                                   folder.file("scrolled.png"), "--wait", "500"});
  EXPECT_NE(after.pixel(44 + 20 + 40, 44 + 20 + 20), kFace);
  EXPECT_THAT(last.out, HasSubstr("wrote " + folder.file("scrolled.png")));
  ui::canvas shot;
  std::string error;
  ASSERT_TRUE(ui::read_png(folder.file("scrolled.png"), shot, error)) << error;
  EXPECT_EQ(shot.pixel(44 + 20 + 40, 44 + 20 + 20), after.pixel(44 + 20 + 40, 44 + 20 + 20));
}

TEST_F(PanelRender, TheAboutBoxOpensOnADoubleClickAndFromTheContextMenuAndReturnClosesIt) {
  patch.header.info_text = "A patch to play";
  const auto caption_pixels = [](const ui::canvas& picture) {
    return Count(picture, {0, 0, picture.width(), picture.height()},
                 [](ui::colour c) { return c == ui::frame_window::kCaptionColour; });
  };
  const ui::canvas plain = Render();
  EXPECT_EQ(caption_pixels(plain), 0);
  // The box is a dialog over the panel, no message.
  const ui::canvas about = Render({"--click", "5,5", "--click", "5,5"});
  EXPECT_GT(caption_pixels(about), 2000);
  EXPECT_THAT(last.out, Not(HasSubstr("message box")));
  // The menu's first item, "About...", chosen with the keys (by name); the menu is drawn over the panel.
  const ui::canvas menu =
      Render({"--right-click", "10,10", "--shot", folder.file("menu.png"), "--key", "Down", "--key", "Return"});
  EXPECT_GT(caption_pixels(menu), 2000);
  ui::canvas shot;
  std::string error;
  ASSERT_TRUE(ui::read_png(folder.file("menu.png"), shot, error)) << error;
  EXPECT_GT(Count(shot, {10, 10, 60, 30}, [](ui::colour c) { return c != kBackground; }), 100);
  // Return closes the box ("Cool!"), and the panel is as it was.
  const ui::canvas closed = Render({"--click", "5,5", "--click", "5,5", "--key", "0xff0d"});
  EXPECT_EQ(NotBackground(closed, {0, 0, 400, 300}), NotBackground(plain, {0, 0, 400, 300}));
  // Without an about text a double click opens nothing.
  patch.header.info_text.clear();
  EXPECT_EQ(caption_pixels(Render({"--click", "5,5", "--click", "5,5"})), 0);
}

TEST_F(PanelRender, TheWheelOverASubPanelScrollsItUpAndDown) {
  CContainer* big = AddContainer("Big");
  AddFace({20, 20, 100, 60}, big);
  AddFace({500, 400, 560, 440}, big);
  AddSubPanel(big, {40, 40, 240, 190}, CPortal::kScrollAuto);
  const ui::point slider{44 + 20 + 40, 44 + 20 + 20};
  const std::string over = At(120, 120);
  EXPECT_NE(Render({"--wheel", over + ",-120"}).pixel(slider.x, slider.y), kFace);
  EXPECT_EQ(Render({"--wheel", over + ",-120", "--wheel", over + ",120"}).pixel(slider.x, slider.y), kFace);
  // Over the main panel, which has no frame, the wheel does nothing.
  EXPECT_EQ(Render({"--wheel", At(300, 250) + ",-120"}).pixel(slider.x, slider.y), kFace);
}

TEST_F(PanelRender, AControlsTipComesBelowRightOfAPointerThatRestedOverIt) {
  auto* slider = dynamic_cast<CControl*>(AddFace({40, 60, 140, 100}));
  ASSERT_NE(slider, nullptr);
  slider->SetHint("Cutoff");
  const auto is_tip = [](ui::colour c) { return c == ui::tool_tip::kFaceColour; };
  const ui::rect whole{0, 0, 400, 300};
  // Over the face, below the title strip (which has no tip of its own).
  const int y = 70 + skin_faces::title_height();
  const std::string over = "60," + std::to_string(y);
  EXPECT_EQ(Count(Render({"--hover", over, "--wait", "400"}), whole, is_tip), 0);
  const ui::canvas shown = Render({"--hover", over, "--wait", "600"});
  EXPECT_GT(Count(shown, {60, y + ui::tool_tip::kPointerOffsetY, 400, 300}, is_tip), 100);
  EXPECT_EQ(Count(shown, {0, 0, 400, y + ui::tool_tip::kPointerOffsetY}, is_tip), 0);
  EXPECT_EQ(Count(shown, {0, 0, 60, 300}, is_tip), 0);
  // A click takes it away.
  EXPECT_EQ(Count(Render({"--hover", over, "--wait", "600", "--click", "300,250"}), whole, is_tip), 0);
}

TEST_F(PanelRender, BadCommandLinesAndMissingPatchesAreRefusedWithAMessage) {
  struct refused {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::string missing = folder.file("Missing.so");
  const std::vector<refused> cases = {
      {{"--plugin", missing, "--png", folder.file("x.png")}, 1, "no patch could be read"},
      {{"--plugin", missing}, 2, "usage: rvpanel"},
      {{"--plugin", missing, "--click", "5", "--png", "x.png"}, 2, "--click wants X,Y, not \"5\""},
      {{"--plugin", missing, "--wheel", "5,5", "--png", "x.png"}, 2, "--wheel wants X,Y,DELTA, not \"5,5\""},
      {{"--plugin", missing, "--hover", "5,5,5", "--png", "x.png"}, 2, "--hover wants X,Y, not \"5,5,5\""},
      {{"--plugin", missing, "--wait", "-3", "--png", "x.png"}, 2, "--wait wants a number"},
      {{"--plugin", missing, "--frobnicate", "1", "--png", "x.png"}, 2, "unknown option --frobnicate"},
      {{"--plugin", missing, "--png"}, 2, "--png needs a value"},
      {{"--plugin", missing, "--key", "Frob", "--png", "x.png"}, 2, "--key wants a key name"},
      {{"--plugin", missing, "--key", "5", "--png", "x.png"}, 1, "no patch could be read"},
      {{"--plugin", missing, "--png", "x.png", "--save-patch", "p.dat", "--id", "ABC"}, 2, "--id wants four"},
      {{"--plugin", missing, "--png", "x.png", "--name", "Mine"}, 2, "--id and --name name the patch"},
  };
  for (const refused& c : cases) {
    const host_runner::run_result result = host_runner::run(RV_PANEL_PATH, c.args, folder);
    EXPECT_EQ(result.status, c.status) << c.message;
    EXPECT_THAT(result.err, HasSubstr(c.message));
  }
}

// The white field of a drawn edit box or drop-down list: its bounding box within r.
ui::rect FieldIn(const ui::canvas& picture, ui::rect r) {
  ui::rect found{r.right, r.bottom, r.left, r.top};
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (picture.pixel(x, y) == ui::flat::kField) {
        found = {std::min(found.left, x), std::min(found.top, y), std::max(found.right, x + 1),
                 std::max(found.bottom, y + 1)};
      }
  return found;
}

TEST_F(PanelRender, AListEntryAndATextEntryShowTheirValuesAndTakeTheUsersChoiceAndTyping) {
  CUG* choice = patch.add("List Entry");
  CUG* oscillator = patch.add("Oscillator");
  patch.wire(choice, "Choice", oscillator, "Waveform");
  choice->SetRect(kViewPanel, {20, 20, 140, 60});
  oscillator->SetRect(kViewPanel, {380, 280, 390, 290});
  CUG* entry = patch.add("Text Entry");
  entry->SetRect(kViewPanel, {20, 120, 140, 160});
  static_cast<CControl*>(entry)->SetValueText(0, "take one");

  const ui::canvas shown = Render();
  const ui::rect list = FieldIn(shown, {0, 0, 400, 100});
  const ui::rect edit = FieldIn(shown, {0, 100, 400, 200});
  ASSERT_FALSE(list.empty());
  ASSERT_FALSE(edit.empty());
  // Each shows its value as text on its field, the list its arrow beside it.
  // The white field ends where the arrow's face begins.
  const ui::rect item = list;
  const ui::rect arrow{list.right, list.top, list.right + ui::drop_down_list::kArrowWidth - 1, list.bottom};
  const ui::rect text{edit.left + 1, edit.top + 1, edit.right - 1, edit.bottom - 1};
  const auto ink_in = [](const ui::canvas& picture, ui::rect r) {
    return Count(picture, r, [](ui::colour c) { return c != ui::flat::kField; });
  };
  EXPECT_GT(ink_in(shown, item), 10);
  EXPECT_GT(ink_in(shown, text), 10);
  EXPECT_GT(Count(shown, arrow, [](ui::colour c) { return c == ui::flat::kText; }), 3);
  const auto changed = [](const ui::canvas& a, const ui::canvas& b, ui::rect r) {
    return Count(a, r, [&, x = r.left, y = r.top](ui::colour) mutable {
      const bool differs = a.pixel(x, y) != b.pixel(x, y);
      if (++x == r.right) x = r.left, ++y;
      return differs;
    });
  };

  // The list opens at a click and the keys choose the next item; the face shows it, and the
  // list is gone again.
  const ui::canvas chosen =
      Render({"--click", At(list.left + 4, (list.top + list.bottom) / 2), "--key", "0xff54", "--key", "0xff0d"});
  EXPECT_GT(changed(shown, chosen, item), 10);
  EXPECT_EQ(changed(shown, chosen, {0, list.bottom + 1, 400, 100}), 0);

  // Typing over the text and Enter: the field shows the new text.
  const ui::canvas typed = Render({"--click", At((edit.left + edit.right) / 2, (edit.top + edit.bottom) / 2),
                                   "--type", "x", "--key", "0xff0d"});
  EXPECT_GT(changed(shown, typed, text), 10);
  EXPECT_LT(ink_in(typed, {text.left + 20, text.top, text.right, text.bottom}),
            ink_in(shown, {text.left + 20, text.top, text.right, text.bottom}));
}

TEST_F(PanelRender, PropertiesOfAModuleOpenItsPageInAFrameOverThePanel) {
  // A face of its own, whose menu is its module's, as every frame's is.
  AddFace({20, 20, 120, 120})->SetTitle("Watch");
  const auto caption_pixels = [](const ui::canvas& picture) {
    return Count(picture, {0, 0, picture.width(), picture.height()},
                 [](ui::colour c) { return c == ui::frame_window::kCaptionColour; });
  };
  // The menu's last item, "Properties...", chosen with the keys (after "Connect...", "Mute",
  // "Help..." and "Lock Layout").
  std::vector<std::string> open = {"--right-click", "60,60"};
  for (int i = 0; i < 5; ++i) open.insert(open.end(), {"--key", "0xff54"});
  open.insert(open.end(), {"--key", "0xff0d"});
  const ui::canvas page = Render(open);
  EXPECT_GT(caption_pixels(page), 2000);
  EXPECT_THAT(last.out + last.err, Not(HasSubstr("cannot be opened")));
  // The page's grid lines and labels fill the frame's client area below the caption.
  EXPECT_GT(Count(page, {130, 80, 300, 200}, [](ui::colour c) { return c == CGroup::kLineColour; }), 100);
  // Escape closes the frame, and the panel is as it was.
  std::vector<std::string> closed = open;
  closed.insert(closed.end(), {"--key", "0xff1b"});
  EXPECT_EQ(caption_pixels(Render(closed)), 0);
}

TEST_F(PanelRender, ASlidersPropertyPageShowsItsSectionTitlesOutputAndSwitches) {
  patch.add("Slider")->SetRect(kViewPanel, {20, 20, 80, 140});
  // "Properties...", the menu's last item.
  const ui::canvas page = Render({"--right-click", "40,60", "--key", "0xff52", "--key", "0xff0d"});
  const ui::rect whole{0, 0, page.width(), page.height()};
  // The titles and the output's name are labels in their own colours, on their own ground.
  const ui::colour ground = skin::colour_of(CMyTextLabel::kDefaultBackColour);
  for (const char* title : {"Module", "Plugs", "Options", "Signal Out"}) {
    SCOPED_TRACE(title);
    EXPECT_NE(skin_faces::find(page, skin_faces::text("control_label", title, ground), whole).x, -1);
  }
  // The switches ("Ignore Program Change" among them) are the default skin's small buttons, off.
  SkinInfo default_skin;
  CAnimBitmap* button = skin::get_bitmap(default_skin, "button_sm", nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_NE(skin_faces::find(page, skin_faces::frame(*button, 0, ui::rgb(255, 255, 255)), whole).x, -1);
}

TEST_F(PanelRender, ARotarySwitchBesideAListEntryKeepsItsLabelsWhole) {
  // Lists of an oscillator's waveforms: the switch's labels need more room than the rectangle it
  // is stored with; its neighbour stands right after that rectangle, its drop-down box level with
  // "Triangle" and "Pulse".
  const auto add_list = [&](doc_rect r, const char* appearance) {
    CUG* oscillator = patch.add("Oscillator");
    oscillator->SetRect(kViewPanel, {380 + r.left / 50, 290, 383 + r.left / 50, 293});
    CUG* list = patch.add("List Entry");
    list->SetRect(kViewPanel, r);
    fixture::plug_or_throw(list, "Appearance")->SetValueText(appearance);
    patch.wire(list, "Choice", oscillator, "Waveform");
  };
  add_list({100, 20, 192, 170}, "5");
  const ui::canvas alone = Render();
  // Alone, the switch grows to the right, past where the neighbour will stand.
  const ui::rect labels{100, 58, 208, 115};
  EXPECT_GT(NotBackground(alone, {192, 58, 208, 115}), 20);
  add_list({192, 50, 284, 200}, "0");
  const ui::canvas beside = Render();
  // Beside it, the switch grows to the left instead: every label whole, only moved.
  int moved = -1;
  for (int dx = 0; dx <= 40 && moved < 0; ++dx) {
    int differing = 0;
    for (int y = labels.top; y < labels.bottom; ++y)
      for (int x = labels.left; x < labels.right; ++x)
        differing += (alone.pixel(x, y) & 0xffffffu) != (beside.pixel(x - dx, y) & 0xffffffu);
    if (differing == 0) moved = dx;
  }
  EXPECT_GT(moved, 0);
}

}  // namespace

}  // namespace panel_render_test
