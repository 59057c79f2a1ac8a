// Module frames (Ctl_Wnd), the host window of self-drawn faces (CMyOwnerDrawn) and the road of a
// context menu from the panel to the module.
#include "controls/ctl_wnd.h"
#include "platform/ui/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/self_drawing.h"
#include "gui/owner_drawn_host.h"
#include "tests/gui/view_fixture.h"

namespace control_frame_test {

using namespace gui_test;

namespace {

// A module that adds one face per size given.
class Stacked : public CUG {
 public:
  using CUG::CUG;
  // The sizes are read when a frame is built, so a test has to fill them before Open().
  void BuildVisuals(CVisualOb& frame) override {
    for (visual_size size : sizes) frame.AddOwnedChild(new BoxFace(size), false);
  }
  std::vector<visual_size> sizes;
};

// A self-drawn face that records what its host passes on.
class Recorder : public Ctl_SelfDrawing {
 public:
  using Ctl_SelfDrawing::Ctl_SelfDrawing;
  void OnLButtonDown(CVisualOb&, uint32_t, ui::point p) override { Log("down", p); }
  void OnLButtonUp(CVisualOb&, uint32_t, ui::point p) override { Log("up", p); }
  void OnMouseMove(CVisualOb&, uint32_t, ui::point p) override { Log("move", p); }
  void OnPaint(CVisualOb&, ui::canvas&) override { ++paints; }
  void OnContextMenu(CVisualOb&, ui::menu& menu, ui::point) override { menu.append(34985, "Del Segment"); }
  // Each entry reads like "down 10,10", with the point in the form the host hands it over, so one
  // comparison checks kind, order and coordinates.
  void Log(const char* what, ui::point p) {
    events.push_back(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  std::vector<std::string> events;
  int paints = 0;
};

// An item with command 0 is listed as "-" whatever its text, so one list shows the entries and
// where the separators fall.
std::vector<std::string> texts(const ui::menu& menu) {
  std::vector<std::string> list;
  for (const ui::menu_item& item : menu.items()) list.push_back(item.command ? item.text : "-");
  return list;
}

class Frames : public ViewFixture {
 protected:
  template <class Module>
  Module* Add(doc_rect r) {
    // The module gets only a raw pointer to its type. The fixture's list keeps the type alive, and
    // as each one is a separate heap object, the pointer stays good when the list grows.
    types_.push_back(std::make_unique<Module_Info>(
        module_type_row{"Face", "", 0, 0, nullptr, nullptr, kViewPanel | kViewStructure, ""}, 960));
    auto* module = static_cast<Module*>(root_->AddChild(std::make_unique<Module>(types_.back().get())));
    // The same rectangle goes to both views, so a test may open the structure or the panel.
    module->SetRect(kViewStructure, r);
    module->SetRect(kViewPanel, r);
    return module;
  }
  Ctl_Wnd* FrameOf(CDocOb* module) { return dynamic_cast<Ctl_Wnd*>(view_->FindVisualOf(module)); }
  // A module's widgets start below its title strip, the first row of its frame.
  int TitleHeight(CDocOb* module) {
    // Gives 0 when there is no frame, no group or no row; a test that adds the height to its mouse
    // points should first assert that it is positive.
    Ctl_Wnd* frame = FrameOf(module);
    CGroup* group = frame ? frame->GetGroup() : nullptr;
    return group && !group->Children().empty() ? group->Children().front()->GetRect().height() : 0;
  }
  // ASSERT_NE leaves the function with a plain return, so this has to return void and hands the
  // view over in view_.
  void Open(int view_type = kView) {
    view_ = OpenView(view_type);
    ASSERT_NE(view_, nullptr);
  }

  CMyView* view_ = nullptr;
};

TEST_F(Frames, WidgetsStackInRowsAndTheFrameTakesTheirSize) {
  Stacked* module = Add<Stacked>({30, 40, 300, 300});
  // The widest row gives the width and the heights add up: 50 and 20 + 16 = 36, with the border 51
  // by 37.
  module->sizes = {{50, 20}, {30, 16}};
  Open();
  Ctl_Wnd* frame = FrameOf(module);
  ASSERT_NE(frame, nullptr);
  CGroup* group = frame->GetGroup();
  ASSERT_NE(group, nullptr);
  std::vector<CVisualOb*> rows = group->Children();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->GetRect(), (ui::rect{0, 0, 50, 20}));
  EXPECT_EQ(rows[1]->GetRect().top, 20);
  // Not resizable: the smallest size that holds them and the 1-pixel border, at the stored corner.
  EXPECT_EQ(frame->GetRect(), (ui::rect{30, 40, 30 + 51, 40 + 37}));
  // The fitted size is written back to the module: the stored 300, 300 corner has become 30 + 51 =
  // 81 and 40 + 37 = 77.
  EXPECT_EQ(rect_of(module), (doc_rect{30, 40, 81, 77}));
  // The frame's caption is the inner group's (the module is no control: none).
  EXPECT_EQ(group->GetCaption(), "");
}

TEST_F(Frames, AResizableFrameKeepsAStoredSizeThatHoldsItsWidgets) {
  struct sizing {
    doc_rect stored;
    bool resizable;
    ui::rect shown;
  };
  // The widgets need 50 by 20, the resizable frame's border 3 more each way.
  const sizing cases[] = {
      {{10, 10, 200, 100}, false, {10, 10, 61, 31}},
      {{10, 10, 200, 100}, true, {10, 10, 200, 100}},
      {{10, 10, 20, 100}, true, {10, 10, 63, 100}},
      {{10, 10, 20, 15}, true, {10, 10, 63, 33}},
  };
  // Width and height are judged separately. The third case is 10 wide and needs 53, so its right
  // edge goes to 63, while its height of 90 is enough and stays. In the fourth the height of 5
  // also grows, to 23, which puts the bottom at 33.
  for (const sizing& c : cases) {
    Stacked* module = Add<Stacked>(c.stored);
    module->sizes = {{50, 20}};
    auto frame = std::make_unique<Ctl_Wnd>(module, kViewStructure);
    // The flag has to be set before the frame is shown, as the size it then takes depends on it;
    // hence a frame made by hand.
    frame->SetFlags(kVisualResizable, c.resizable);
    Open();
    view_->AdoptChild(frame.get());
    frame->Show();
    EXPECT_EQ(frame->GetRect(), c.shown) << "resizable " << c.resizable;
    // The test still owns the frame, so the view must let go of it before it is destroyed, or it
    // would keep a dead child.
    view_->RemoveChild(frame.get());
    frame.reset();
    module->Delete();
  }
}

// A frame grows right and down unless that would cover a neighbour it was stored clear of; then it
// grows left or up, provided that side is free and within the view. If neither side works it falls
// back to right, overlap included.
TEST_F(Frames, AFrameThatGrowsKeepsClearOfTheNeighboursItWasStoredClearOf) {
  struct growth {
    const char* what;
    doc_rect stored;
    std::vector<doc_rect> neighbours;
    ui::rect shown;
  };
  // The frame needs 51 by 20.
  const growth cases[] = {
      {"alone: right", {100, 10, 120, 30}, {}, {100, 10, 151, 30}},
      {"a neighbour right after it: left", {100, 10, 120, 30}, {{120, 10, 170, 30}}, {69, 10, 120, 30}},
      {"hemmed in on both sides: right",
       {100, 10, 120, 30},
       {{120, 10, 170, 30}, {60, 10, 80, 30}},
       {100, 10, 151, 30}},
      {"already over the neighbour as stored: right",
       {100, 10, 120, 30},
       {{110, 10, 170, 30}},
       {100, 10, 151, 30}},
      {"no room before the view's edge: right", {20, 10, 40, 30}, {{40, 10, 90, 30}}, {20, 10, 71, 30}},
      {"a neighbour below it: up", {100, 40, 151, 50}, {{100, 50, 151, 80}}, {100, 30, 151, 50}},
      {"neighbours right and below: left and up",
       {100, 40, 120, 50},
       {{120, 40, 170, 50}, {100, 50, 120, 80}},
       {69, 30, 120, 50}},
  };
  for (const growth& c : cases) {
    Stacked* module = Add<Stacked>(c.stored);
    // With the border this makes 51 by 20. Growing left from a right edge of 120 gives 120 - 51 =
    // 69, which a neighbour ending at 80 blocks; from a right edge of 40 it would give -11,
    // outside the view. Growing up from a bottom of 50 gives 30.
    module->sizes = {{50, 19}};
    std::vector<CUG*> neighbours;
    for (const doc_rect& r : c.neighbours) neighbours.push_back(AddBox(r));
    Open();
    ASSERT_NE(FrameOf(module), nullptr);
    EXPECT_EQ(FrameOf(module)->GetRect(), c.shown) << c.what;
    // Only the growing frame gives way: the neighbours stay exactly where they were stored.
    for (std::size_t i = 0; i < neighbours.size(); ++i)
      EXPECT_EQ(FrameOf(neighbours[i])->GetRect(), to_ui(c.neighbours[i])) << c.what;
    // The cases share one document, so boxes left behind would count as neighbours in the next
    // case.
    module->Delete();
    for (CUG* neighbour : neighbours) neighbour->Delete();
  }
}

TEST_F(Frames, SetRectStoresTheRectangleAndTheModulesRectangleMovesTheFrame) {
  CUG* module = AddBox({10, 10, 50, 30});
  Open();
  Ctl_Wnd* frame = FrameOf(module);
  ASSERT_NE(frame, nullptr);
  // Both moves keep the box's 40 by 20, so only the position is at stake: first from frame to
  // module, then from module to frame.
  frame->SetRectTo({60, 70, 100, 90});
  EXPECT_EQ(rect_of(module), (doc_rect{60, 70, 100, 90}));
  module->SetRect(kView, {5, 6, 45, 26});
  EXPECT_EQ(frame->GetRect(), (ui::rect{5, 6, 45, 26}));
}

TEST_F(Frames, ArrowKeysMoveTheSelectedModulesOnePixelInEditModeOnly) {
  CUG* a = AddBox({16, 16, 56, 40});
  CUG* b = AddBox({100, 16, 140, 40});
  CUG* still = AddBox({200, 16, 240, 40});
  Open();
  a->SetSelected(true, false);
  b->SetSelected(true, false);
  Ctl_Wnd* frame = FrameOf(a);
  struct step {
    uint32_t key;
    int dx, dy;
  };
  // The grid (8 pixels with snapping) does not apply.
  for (const step& s : {step{ui::keys::kRight, 1, 0}, step{ui::keys::kDown, 0, 1}, step{ui::keys::kLeft, -1, 0},
                        step{ui::keys::kUp, 0, -1}}) {
    // The key goes to the frame of a but b is measured, which shows that the whole selection moves
    // and not just the frame with the key.
    const doc_rect before = rect_of(b);
    frame->HandleKeyDown(s.key, 1, 0);
    EXPECT_EQ(rect_of(b).left, before.left + s.dx);
    EXPECT_EQ(rect_of(b).top, before.top + s.dy);
  }
  // The four steps above cancel out, so a is back at 16 and this one takes it to 17. The letter
  // key after it must add nothing.
  frame->HandleKeyDown(ui::keys::kRight, 1, 0);
  frame->HandleKeyDown('A', 1, 0);
  EXPECT_EQ(rect_of(a), (doc_rect{17, 16, 57, 40}));
  EXPECT_EQ(rect_of(still), (doc_rect{200, 16, 240, 40}));
  document_.edit_enabled = false;
  frame->HandleKeyDown(ui::keys::kRight, 1, 0);
  EXPECT_EQ(rect_of(a), (doc_rect{17, 16, 57, 40}));
}

TEST_F(Frames, OnThePanelAFrameDrawsNoFaceOfItsOwn) {
  CUG* bare = AddBox({0, 0, 1, 1});
  Open(kViewPanel);
  ui::canvas screen(400, 300);
  tree_.paint(screen);
  // A module with no widget yet: the frame is its 1-pixel border, which the panel leaves out.
  Ctl_Wnd* frame = FrameOf(bare);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetRect(), (ui::rect{0, 0, 1, 1}));
  // The frame covers just this one pixel, so a border drawn on the panel would show here.
  EXPECT_EQ(screen.pixel(0, 0), ui::rgb(255, 255, 255));
}

TEST_F(Frames, TheHostPassesTheMouseOnOnlyWhileItHoldsTheCapture) {
  Recorder* face = Add<Recorder>({40, 30, 60, 50});
  Open(kViewPanel);
  // The title strip, then the default 100 x 100 face.
  const int t = TitleHeight(face);
  ASSERT_GT(t, 0);
  // The stored 20 by 20 is too small for the face, so the frame grows to 40 + 100 + 1 = 141 across
  // and 30 + t + 100 + 1 down.
  ASSERT_EQ(FrameOf(face)->GetRect(), (ui::rect{40, 30, 141, 131 + t}));
  // No button was pressed yet, so neither the move nor the release may reach the face.
  Move(50, 50 + t);
  Release(50, 50 + t);
  EXPECT_TRUE(face->events.empty());
  Press(50, 40 + t);
  Move(60, 45 + t);
  Move(300, 200 + t);  // outside, still captured
  Release(300, 200 + t);
  Move(55, 45 + t);
  // Points are relative to the face, whose corner is at 40, 30 + t: the press at 50, 40 + t
  // arrives as 10,10 and the move to 300, 200 + t as 260,170. The last move came after the release
  // and is missing.
  EXPECT_EQ(face->events, (std::vector<std::string>{"down 10,10", "move 20,15", "move 260,170", "up 260,170"}));
  EXPECT_TRUE(face->GetSelectedFlag());
}

TEST_F(Frames, ARepaintRequestPaintsTheFaceAgainAndIsHarmlessWithoutAHost) {
  Recorder* face = Add<Recorder>({0, 0, 10, 10});
  face->RequestRepaint();  // no view yet
  Open(kViewPanel);
  ui::canvas screen(400, 300);
  tree_.paint(screen);
  // The first painting may call the face more than once, so later counts are compared with this
  // one and not with 1.
  const int first = face->paints;
  EXPECT_GE(first, 1);
  // The recorder draws nothing, so the host's own background shows through.
  EXPECT_EQ(screen.pixel(50, 50), CMyOwnerDrawn::kBackgroundColour);
  // Nothing has asked for a repaint, so painting the tree again must leave the face alone.
  tree_.paint(screen);
  EXPECT_EQ(face->paints, first);
  face->Refresh();  // the twin's display update
  tree_.paint(screen);
  EXPECT_EQ(face->paints, first + 1);
  // With the host gone the face lives on in the document, and its request must find no window to
  // paint.
  host_.reset();
  face->RequestRepaint();
}

TEST_F(Frames, ARightClickOnAWidgetOffersTheModulesMenuAndItsCommandReachesTheModule) {
  document_.edit_enabled = false;
  Recorder* face = Add<Recorder>({40, 30, 60, 50});
  CUG* box = AddBox({200, 30, 240, 60});
  Open(kViewPanel);
  ui::menu menu;
  // This is the point 10,10 of the face, just below the title strip. The module's own entry comes
  // first, set off by a separator from the common ones.
  host_->RouteContextMenu(menu, 50, 40 + TitleHeight(face));
  EXPECT_EQ(texts(menu), (std::vector<std::string>{"Del Segment", "-", "Connect...", "Mute", "Help...", "-",
                                                   "Lock Layout", "Properties..."}));
  CVisualOb* target = host_->GetMenuTarget();
  ASSERT_NE(target, nullptr);
  target->OnCommand(kCommandMute, 0, 0);
  EXPECT_TRUE(face->IsMuted());
  // A plain module's face (a widget with no object of its own) offers its module's menu too.
  ui::menu plain;
  host_->RouteContextMenu(plain, 210, 40);
  EXPECT_EQ(texts(plain),
            (std::vector<std::string>{"Connect...", "Mute", "Help...", "-", "Lock Layout", "Properties..."}));
  // Each routing sets the target anew, so this command goes to the box and no longer to the
  // recorder.
  host_->GetMenuTarget()->OnCommand(kCommandMute, 0, 0);
  EXPECT_TRUE(box->IsMuted());
  // The panel's own place keeps the view's menu.
  ui::menu empty;
  // A point to the right of and below both frames.
  host_->RouteContextMenu(empty, 350, 250);
  EXPECT_TRUE(texts(empty).empty());
}

}  // namespace

}  // namespace control_frame_test
