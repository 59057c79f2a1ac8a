/*
 * Checks how the visuals of a view turn mouse, keyboard and command input into changes of the
 * document, and how they follow changes made to the document. Most tests open a client view on a
 * container, send input through the window tree or straight to a box's frame, and then read
 * rectangles, selection flags and child lists back from the modules. The fixtures share one
 * container, one tree and one host, and the container must be set up before boxes are added or a
 * view is opened. The tab order and document tests build their own objects, without that fixture.
 */
#include "gui/visual_ob.h"

#include <gtest/gtest.h>

#include "controls/slider.h"
#include "core/container.h"
#include "core/cug.h"
#include "core/module_database.h"
#include "core/notifier.h"
#include "core/panel_box2.h"
#include "core/portal.h"
#include "gui/client_view.h"
#include "gui/file_prompt.h"
#include "gui/group.h"
#include "gui/my_button.h"
#include "gui/my_view.h"
#include "gui/tab_box.h"
#include "platform/ui/menu.h"
#include "tests/gui/view_fixture.h"

namespace visual_ob_test {

using namespace gui_test;

namespace {

// Two boxes of 40 by 24 in an open structure view that fills its 400 by 300 host from the origin,
// so that points given to the tree are also points of the view. Points around (20, 20) hit a_ and
// points around (100, 20) hit b_.
class Clicks : public ViewFixture {
 protected:
  void SetUp() override {
    // The base makes the container that AddBox and OpenView work on, so it has to run first.
    ViewFixture::SetUp();
    a_ = AddBox({12, 16, 52, 40});
    b_ = AddBox({92, 16, 132, 40});
    view_ = OpenView();
    ASSERT_NE(view_, nullptr);
  }

  CUG* a_ = nullptr;
  CUG* b_ = nullptr;
  CMyView* view_ = nullptr;
};

TEST_F(Clicks, SelectTheModuleUnderThePointAloneAddWithShiftToggleWithCtrl) {
  Click(20, 20);
  EXPECT_TRUE(a_->GetSelectedFlag());
  EXPECT_FALSE(b_->GetSelectedFlag());
  Click(100, 20);
  EXPECT_FALSE(a_->GetSelectedFlag());
  EXPECT_TRUE(b_->GetSelectedFlag());
  Click(20, 20, kKeyShift);
  EXPECT_TRUE(a_->GetSelectedFlag());
  EXPECT_TRUE(b_->GetSelectedFlag());
  // Ctrl on a selected module deselects it and starts no drag.
  Press(20, 20, kKeyControl);
  EXPECT_FALSE(a_->GetSelectedFlag());
  // With no capture object the move and release that follow have nothing to drag, so a_ keeps its
  // place.
  EXPECT_EQ(view_->GetCaptureObject(), nullptr);
  Move(60, 60);
  Release(60, 60);
  EXPECT_EQ(rect_of(a_), (doc_rect{12, 16, 52, 40}));
  EXPECT_TRUE(b_->GetSelectedFlag());
  // The background hits the view, which selects nothing.
  EXPECT_EQ(view_->ChildAt(300, 200), view_);
}

TEST_F(Clicks, PlainClickInAGroupSelectsItAloneUnlessTheGroupWasDragged) {
  Click(20, 20);
  Click(100, 20, kKeyShift);
  // A plain press on a member of the group must not narrow the selection yet, or the drag would
  // move a_ alone. The choice falls later: after a drag the group stays selected, after a click
  // without a move only the module hit does.
  Press(20, 20);
  Move(36, 20);
  Release(36, 20);
  EXPECT_TRUE(a_->GetSelectedFlag());
  EXPECT_TRUE(b_->GetSelectedFlag());
  EXPECT_EQ(rect_of(a_), (doc_rect{28, 16, 68, 40}));
  EXPECT_EQ(rect_of(b_), (doc_rect{108, 16, 148, 40}));

  // The drag moved a_ to x 28..68, so x 40 still hits it.
  Click(40, 20);
  EXPECT_TRUE(a_->GetSelectedFlag());
  EXPECT_FALSE(b_->GetSelectedFlag());
}

TEST_F(Clicks, DragSnapsTheCentreAndTopToTheGrid) {
  // a: centre x 32 and top 16, both on the grid of 8.
  struct Case {
    int dx, dy;
    // The snap rounds down. A drag by 4 puts the centre at 36, which goes back to 32, so the box
    // stays; a drag by 8 puts it at 40 and the left edge at 20.
    doc_rect expected;
  } cases[] = {
      {3, 3, {12, 16, 52, 40}},  // neither (32 + 3) / 8 nor (16 + 3) / 8 changes
      {4, 0, {12, 16, 52, 40}},  {8, 0, {20, 16, 60, 40}},
      {12, 7, {20, 16, 60, 40}},  // 44 snaps to 40; 23 snaps to 16
      {0, 8, {12, 24, 52, 48}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    a_->SetRect(kView, {12, 16, 52, 40});
    Press(20, 20);
    Move(20 + c.dx, 20 + c.dy);
    Release(20 + c.dx, 20 + c.dy);
    EXPECT_EQ(rect_of(a_), c.expected);
  }
  // Each move is measured from the press point in the moved box, not from where it started.
  a_->SetRect(kView, {12, 16, 52, 40});
  // The press is 8 pixels inside the box. The first move takes the left edge to 20; at x 36 the
  // pointer is then 16 inside, 8 past the press point, so the edge goes to 28. Adding the whole 16
  // to the moved box would give 36.
  Press(20, 20);
  Move(28, 20);
  Move(36, 20);
  Release(36, 20);
  EXPECT_EQ(rect_of(a_), (doc_rect{28, 16, 68, 40}));
}

TEST_F(Clicks, SizeGripResizesASelectedResizableBoxAndNeverBelowItsMinimum) {
  CVisualOb* box = view_->FindVisualOf(a_);
  // The flag belongs to the frame in the view, not to the module, so it is set on the visual.
  box->SetFlags(kVisualResizable, true);
  Click(20, 20);
  Press(48, 36);  // within 10 pixels of the right and bottom edges
  Move(58, 46);
  Release(58, 46);
  // Both edges follow the pointer by 10 pixels and are not snapped: neither 62 nor 50 is a
  // multiple of 8.
  EXPECT_EQ(rect_of(a_), (doc_rect{12, 16, 62, 50}));
  Press(58, 45);
  // Far beyond the top left corner, this asks for a negative size. The box stops at 42 by 26 with
  // its top left corner unmoved.
  Move(-200, -200);
  Release(-200, -200);
  // Its widgets (a face of the size first stored, less 1) and a resizable frame's 3-pixel border
  // set its smallest size.
  EXPECT_EQ(rect_of(a_), (doc_rect{12, 16, 12 + 39 + 3, 16 + 23 + 3}));
}

TEST_F(Clicks, DropPullsABoxBackSoThatTwentyPixelsShow) {
  Click(20, 20);
  Press(20, 20);
  // Unhindered, the box would end at x -188..-148 with its top at -84. Sideways part of it may
  // stay outside, but the top may not go above the view.
  Move(20 - 200, 20 - 100);
  Release(20 - 200, 20 - 100);
  const doc_rect r = rect_of(a_);
  EXPECT_EQ(r.right, 20);  // 20 pixels inside the left edge
  EXPECT_EQ(r.top, 0);     // pulled down to the top
  // The box now covers x -20..20 and y 0..24, so this point is on the part that shows.
  Press(10, 4);
  Move(810, 604);
  Release(810, 604);
  EXPECT_EQ(rect_of(a_).left, 400 - 20);
  EXPECT_EQ(rect_of(a_).top, 300 - 20);
}

TEST_F(Clicks, PressBringsTheBoxAndItsModuleToTheFront) {
  // b was added last, so it is at the head of both lists; a press on a moves a there.
  ASSERT_EQ(root_->GetChildren().front().get(), b_);
  Click(20, 20);
  EXPECT_EQ(root_->GetChildren().front().get(), a_);
  EXPECT_EQ(view_->Children().front(), view_->FindVisualOf(a_));
}

TEST_F(Clicks, LockedStructureViewShowsTheMessageOncePerClickAndMovesNothing) {
  document_.edit_enabled = false;
  Click(20, 20);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], CVisualOb::kLockedMessage);
  Press(20, 20);
  Move(60, 60);
  Release(60, 60);
  // The whole press, move and release added one message, not one for each event.
  EXPECT_EQ(messages_.size(), 2u);
  EXPECT_EQ(rect_of(a_), (doc_rect{12, 16, 52, 40}));
}

TEST_F(Clicks, VisualsFollowChildrenThatComeAndGo) {
  CVisualOb* box = view_->FindVisualOf(a_);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(view_->ChildAt(20, 20), box);
  // From here on a_ serves only as a value to look up and box is not used again; neither is
  // dereferenced.
  a_->Delete();
  EXPECT_EQ(view_->FindVisualOf(a_), nullptr);
  EXPECT_EQ(view_->ChildAt(20, 20), view_);

  // The view is already open, so the new box must get its frame from the container's notice of the
  // child, and be shown without a further call.
  CUG* c = AddBox({200, 100, 240, 140});
  CVisualOb* added = view_->FindVisualOf(c);
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(added->HasFlags(kVisualShown));
  EXPECT_EQ(view_->ChildAt(210, 110), added);

  // A module that moves elsewhere takes its box along.
  c->SetRect(kView, {0, 200, 40, 240});
  EXPECT_EQ(view_->ChildAt(10, 210), added);
  // A type not allowed in the view gets no box.
  CUG* hidden = AddBox({300, 0, 340, 40}, kViewPanel);
  EXPECT_EQ(view_->FindVisualOf(hidden), nullptr);
}

TEST_F(Clicks, DestroyingTheContainerUnderAnOpenViewLeavesNothingDangling) {
  // The container goes while the host still holds its view, the reverse of the order in TearDown.
  // The view must live on with no container and no children.
  root_owner_.reset();
  root_ = nullptr;
  EXPECT_EQ(view_->GetContainer(), nullptr);
  EXPECT_TRUE(view_->Children().empty());
  host_.reset();  // ASan: nothing is left watching freed objects
}

TEST_F(Clicks, CommandsGoToTheModuleExceptInsertCommandsWhichGoUp) {
  CVisualOb* box = view_->FindVisualOf(a_);
  box->OnCommand(kCommandMute, 0, 0);
  EXPECT_TRUE(a_->IsMuted());
  box->OnCommand(CContainer::kFirstInsertIndexCommand, 0, 0);  // the view has no document object: dropped
  EXPECT_TRUE(a_->IsMuted());
}

TEST(TabOrder, TabMovesToTheNextIndexAndWrapsShiftTabGoesBack) {
  ui::window_tree tree;
  CViewHost host(tree, kViewPanel, {0, 0, 100, 100});
  std::vector<std::unique_ptr<CPaintObject>> boxes;
  // The boxes are added in an order that differs from their indices: boxes[1] has 0, boxes[2] has
  // 1 and boxes[0] has 2. The one with -1 takes no part, so the steps below pass it by.
  for (int tab : {2, 0, 1, -1}) {
    boxes.push_back(std::make_unique<CPaintObject>());
    boxes.back()->SetTabIndex(tab);
    host.AddChild(boxes.back().get(), false);
  }
  host.Show();
  boxes[1]->TakeFocus();
  boxes[1]->HandleTabChar(kKeyTab, false);
  EXPECT_EQ(host.GetFocusObject(), boxes[2].get());
  // Enter moves the focus on just as Tab does, here from index 1 to index 2.
  boxes[2]->HandleTabChar(kKeyEnter, false);
  EXPECT_EQ(host.GetFocusObject(), boxes[0].get());
  boxes[0]->HandleTabChar(kKeyTab, false);
  EXPECT_EQ(host.GetFocusObject(), boxes[1].get());  // wrapped
  boxes[1]->HandleTabChar(kKeyTab, true);
  EXPECT_EQ(host.GetFocusObject(), boxes[0].get());  // backward wraps to the largest
  // A character that does not move the focus comes back unchanged, so the caller can tell that it
  // was not used.
  EXPECT_EQ(boxes[0]->HandleTabChar('a', false), uint32_t('a'));
  // Destroys the box that has the focus; the host must forget it rather than keep a pointer to it.
  boxes.clear();
  EXPECT_EQ(host.GetFocusObject(), nullptr);
}

TEST(TabOrder, ShiftTabTypedIntoTheTreeGoesBackAndEntersAGroupAtItsLastIndex) {
  ui::window_tree tree;
  CViewHost host(tree, kViewPanel, {0, 0, 100, 100});
  CPaintObject before, after;
  CPaintObject inside[3];
  GroupLoose group;
  for (int i = 0; i < 3; ++i) {
    // These indices count within the group and are apart from the 0, 1 and 2 given to its
    // neighbours below, where the group as a whole is index 1.
    inside[i].SetTabIndex(i);
    group.AdoptChild(&inside[i]);
  }
  before.SetTabIndex(0);
  group.SetTabIndex(1);
  after.SetTabIndex(2);
  for (CVisualOb* child : std::initializer_list<CVisualOb*>{&before, &group, &after}) host.AddChild(child, false);
  host.Show();
  after.TakeFocus();
  // Going back from index 2 reaches the group at index 1 and lands on its last child; the plain
  // Tab further down enters at the first.
  tree.character(kKeyTab, kKeyShift);
  EXPECT_EQ(host.GetFocusObject(), &inside[2]);
  before.TakeFocus();
  tree.character(kKeyTab);
  EXPECT_EQ(host.GetFocusObject(), &inside[0]);
  tree.key_typed(0xff09, kKeyTab, kKeyShift);  // from the first inside, back out of the group
  EXPECT_EQ(host.GetFocusObject(), &before);
  // The children are locals declared after the host and are destroyed before it, so the host is
  // hidden while they still exist.
  host.Hide();
}

TEST_F(ViewFixture, AModulesBoxShowsAControlsHintAndValueAsItsTip) {
  types_.push_back(std::make_unique<Module_Info>(
      module_type_row{"Slider", "", 0, 0, nullptr, nullptr, kViewPanel | kViewStructure, ""}, 950));
  // The slider is wrapped in Faced as the plain boxes are, so its frame holds a simple face of the
  // stored size and the tip comes from the control behind it.
  auto* slider = static_cast<CControl*>(root_->AddChild(std::make_unique<Faced<Ctl_Slider>>(types_.back().get())));
  slider->SetRect(kView, {10, 10, 60, 30});
  slider->SetValueDouble(-1, 5.0);
  AddBox({100, 10, 150, 30});
  OpenView();
  ui::window_tree::tool tip;
  // Asks the tree directly what tool lies at the point, so no pointer has to rest and no time has
  // to pass.
  ASSERT_TRUE(tree_.tool_tip_at({20, 20}, tip));
  EXPECT_EQ(tip.text, "5.00");
  slider->SetHint("Cutoff");
  ASSERT_TRUE(tree_.tool_tip_at({20, 20}, tip));
  EXPECT_EQ(tip.text, "Cutoff : 5.00");
  EXPECT_FALSE(tree_.tool_tip_at({120, 20}, tip));  // a module that is no control
}

TEST_F(ViewFixture, ClientViewRecordsTheOpenViewAndSkipsTypesWithoutIt) {
  CUG* panel_only = AddBox({0, 0, 10, 10}, kViewPanel);
  CMyView* view = OpenView(kViewStructure);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetRect().width(), 400);
  EXPECT_EQ(view->FindVisualOf(panel_only), nullptr);
  EXPECT_EQ(root_->GetOpenViews() & kViewStructure, kViewStructure);
  EXPECT_EQ(panel_only->CreateVisual(kViewStructure), nullptr);
  CVisualOb* made = panel_only->CreateVisual(kViewPanel);
  ASSERT_NE(made, nullptr);
  // This visual was made outside any view, so no parent will destroy it and the test hands it back
  // to the factory.
  get_visual_factory()->destroy_visual(made);
}

TEST_F(ViewFixture, OutsideTheEditorTheViewScrollsInAFrameFromTheStoredOrigin) {
  AddBox({0, 0, 40, 20});
  // The children reach to 940 by 720, beyond the 400 by 300 host in both directions, so both bars
  // have to show.
  AddBox({900, 700, 940, 720});
  // The origin is stored before the view opens, because the new frame takes its starting position
  // from the container.
  root_->SetScrollOrigin(kView, 30, 50);
  CMyView* view = OpenView(kView, 0);
  ASSERT_NE(view, nullptr);
  auto* frame = dynamic_cast<ScrollDecorator*>(view->GetParent());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetRect(), (ui::rect{0, 0, 400, 300}));
  EXPECT_EQ(frame->GetScrollOrigin().x, 30);
  EXPECT_EQ(frame->GetScrollOrigin().y, 50);
  EXPECT_TRUE(frame->GetBar(ScrollDecorator::kHorizontal).shown);
  EXPECT_TRUE(frame->GetBar(ScrollDecorator::kVertical).shown);
  // Where the user scrolls to is remembered for the next view of the container.
  frame->OnScroll(ScrollDecorator::kVertical, ScrollDecorator::kLineDown, 0);
  EXPECT_EQ(root_->GetScrollOrigin(kView).y, 50 + ScrollDecorator::kLineStep);
  EXPECT_EQ(root_->GetScrollOrigin(kView).x, 30);
}

TEST_F(ViewFixture, ContextMenusListTheModuleItemsThenTheEditItems) {
  CUG* box = AddBox({0, 0, 10, 10});
  // Turns a menu into a list that can be compared: a submenu gets ">" after its text, and an item
  // with command 0 stands as "-", a separator.
  auto texts = [](const ui::menu& menu) {
    std::vector<std::string> list;
    for (const ui::menu_item& item : menu.items())
      list.push_back(item.is_popup() ? item.text + ">" : item.command ? item.text : "-");
    return list;
  };
  ui::menu module_menu;
  box->BuildContextMenu(module_menu, 0, 0, kViewStructure);
  EXPECT_EQ(texts(module_menu),
            (std::vector<std::string>{"Connect...", "Mute", "Help...", "-", "Lock Layout", "&Insert>", "-", "Cu&t",
                                      "&Copy", "&Paste", "&Delete", "Properties..."}));
  EXPECT_FALSE(module_menu.items()[4].checked);
  box->ToggleMute();
  document_.edit_enabled = false;
  ui::menu locked;
  // An item already in the menu must stay first, with a separator put between it and the module's
  // items. That shifts "Mute" to index 3 and "Lock Layout" to index 6.
  locked.append(1, "Earlier");
  box->BuildContextMenu(locked, 0, 0, kViewStructure);
  EXPECT_EQ(texts(locked), (std::vector<std::string>{"Earlier", "-", "Connect...", "Mute", "Help...", "-",
                                                     "Lock Layout", "Properties..."}));
  EXPECT_TRUE(locked.items()[3].checked);
  EXPECT_TRUE(locked.items()[6].checked);
  ui::menu container_menu;
  root_->BuildContextMenu(container_menu, 0, 0, kViewPanel);
  EXPECT_EQ(texts(container_menu).back(), "Structure...");
}

// The file prompt, answered at once with a file that cannot be opened.
struct prefab_prompt {
  // Calls chosen before it returns, so the whole insert command has run its course by the time
  // OnCommand is back in the test.
  static bool prompt(CVisualOb&, bool open, const std::string& extension, const std::string&, FileChosen chosen) {
    asked.push_back((open ? "open " : "save ") + extension);
    chosen("missing.rv1");
    return true;
  }
  // Static, because the hook is a plain function with no object to write to. It keeps its entries
  // between tests, so a test has to clear it first.
  static inline std::vector<std::string> asked;
};

// The view's own commands, with modules of the registry's types.
class ViewCommands : public ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    registry_ = module_database::acquire("/tmp/ravelcord.so");
  }
  void TearDown() override {
    // The modules read their types from the registry as they go.
    ViewFixture::TearDown();
    // Pairs with acquire in SetUp and must come last, after the base has destroyed the host and
    // the container.
    module_database::release();
  }
  // New children go to the head of the list, so the front is the latest one added; the result is
  // null if that is not a CUG.
  CUG* Newest() const { return dynamic_cast<CUG*>(root_->GetChildren().front().get()); }
  module_database* registry_ = nullptr;
};

TEST_F(ViewCommands, InsertAndPasteFromAModulesMenuActWhereTheMenuWasOpened) {
  CUG* box = AddBox({40, 40, 60, 60});
  CMyView* view = OpenView(kView);
  ASSERT_NE(view, nullptr);
  CVisualOb* frame = view->FindVisualOf(box);
  ASSERT_NE(frame, nullptr);
  const ui::rect at = frame->GetRect();

  // The menu's target hears the command with its own point; the view puts the module there.
  const int32_t vca = registry_->find_id_by_name("VCA");
  // An insert command carries the type's registry index as its distance from the first insert
  // command. The point is relative to the frame that hears it, so the expected place is the
  // frame's corner plus (7, 9).
  frame->OnCommand(CContainer::kFirstInsertIndexCommand + vca, 7, 9);
  CUG* inserted = Newest();
  ASSERT_NE(inserted, box);
  EXPECT_EQ(inserted->GetModuleType(), registry_->at_index(vca));
  EXPECT_EQ(inserted->GetRect(kView).left, at.left + 7);
  EXPECT_EQ(inserted->GetRect(kView).top, at.top + 9);
  EXPECT_TRUE(inserted->GetSelectedFlag());

  // "&Paste" of the module's menu lands at the point too, not at the view's default place.
  ASSERT_TRUE(root_->CopySelection());
  CVisualOb* inserted_frame = view->FindVisualOf(inserted);
  ASSERT_NE(inserted_frame, nullptr);
  const ui::rect inserted_at = inserted_frame->GetRect();
  inserted_frame->OnCommand(kCommandPaste, 30, 40);
  CUG* pasted = Newest();
  ASSERT_NE(pasted, inserted);
  EXPECT_EQ(pasted->GetModuleType(), registry_->at_index(vca));
  EXPECT_EQ(pasted->GetRect(kView).left, inserted_at.left + 30);
  EXPECT_EQ(pasted->GetRect(kView).top, inserted_at.top + 40);
  EXPECT_EQ(root_->GetChildren().size(), 3u);
}

TEST_F(ViewCommands, PrefabAsksForAPatchFileAndAnIndexPastTheListedFilesInsertsNothing) {
  prefab_prompt::asked.clear();
  SetFilePromptHook(&prefab_prompt::prompt);
  CUG* box = AddBox({40, 40, 60, 60});
  CMyView* view = OpenView(kView);
  ASSERT_NE(view, nullptr);
  view->FindVisualOf(box)->OnCommand(CContainer::kCommandInsertPrefabHere, 1, 1);
  // The hook is global, so it is taken out as soon as the command has run and cannot answer for
  // later tests.
  SetFilePromptHook(nullptr);
  EXPECT_EQ(prefab_prompt::asked, std::vector<std::string>{"open rv1"});
  // Valid indices end at type_count() - 1, so this is the first one past the types; the next line
  // tries the last command of the range. With the failed prefab file, that makes three commands
  // that add nothing.
  view->OnCommand(CContainer::kFirstInsertIndexCommand + registry_->type_count(), 1, 1);
  view->OnCommand(CContainer::kLastInsertIndexCommand, 1, 1);
  EXPECT_EQ(root_->GetChildren().size(), 1u);
}

TEST_F(ViewCommands, FixingThePanelOriginMovesTheChildrenByTheScrollAndKeepsTheFramesSize) {
  // Gives the control the same rectangle in both views, so that the panel and the structure view
  // can be tested on the same modules.
  const auto slider = [&](doc_rect r) {
    CDocOb* made = root_->AddChild(registry_->create_doc_object_by_name("Slider"));
    made->SetRect(kViewPanel, r);
    made->SetRect(kView, r);
    return made;
  };
  CDocOb* box = slider({100, 80, 140, 100});
  slider({900, 700, 940, 720});
  root_->SetScrollOrigin(kViewPanel, 30, 50);
  CMyView* view = OpenView(kViewPanel, 0);
  ASSERT_NE(view, nullptr);
  auto* frame = dynamic_cast<ScrollDecorator*>(view->GetParent());
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->GetScrollOrigin().y, 50);

  // The control's frame takes its own size; its corner is what moves.
  root_->NotifyAll(kNotifyFixPanelOrigin, 0);
  // The corner moves back by the scroll origin: 100 - 30 is 70 and 80 - 50 is 30.
  EXPECT_EQ(box->GetRect(kViewPanel).left, 70);
  EXPECT_EQ(box->GetRect(kViewPanel).top, 30);
  // The bars take their part of the frame: the panel is what shows beside them.
  EXPECT_EQ(document_.panel_width, 400 - ScrollDecorator::kBarSize);
  EXPECT_EQ(document_.panel_height, 300 - ScrollDecorator::kBarSize);

  // The structure view leaves its modules where they are.
  root_->SetScrollOrigin(kView, 30, 50);
  ASSERT_NE(OpenView(kView, 0), nullptr);
  // Read after the view has opened, because the control's frame may already have changed the
  // stored size by then.
  const doc_rect placed = box->GetRect(kView);
  root_->NotifyAll(kNotifyFixPanelOrigin, 0);
  EXPECT_EQ(box->GetRect(kView), placed);
}

// A document that notes each request to open a view as its type number and title instead of
// opening a window, so the order of requests can be compared.
class ViewRecorder : public CRavelcordDocBase {
 public:
  ViewRecorder() : CRavelcordDocBase(nullptr) {}
  void OpenView(CDocOb*, int view_type, const std::string& view_title) override {
    opened.push_back(std::to_string(view_type) + " " + view_title);
  }
  std::vector<std::string> opened;
};

TEST(DocumentViews, PropertiesPanelAndReopenedViewsGoThroughTheDocument) {
  ViewRecorder document;
  const Module_Info type{module_type_row{"Container", "", 0, 0, nullptr, nullptr, 0, ""}, 899};
  auto owner = std::make_unique<CContainer>(&type);
  CContainer* root = owner.get();
  root->SetDocument(&document);
  root->SetTitle("Main");
  auto inner = std::make_unique<CContainer>(&type);
  inner->SetTitle("Inner");
  // Marks the panel view as open without building one, which is all that ReopenViews needs to ask
  // for it again.
  inner->OnViewBuilt(kViewPanel);
  root->AddChild(std::move(inner));
  root->OnViewBuilt(kViewPanel | kViewStructure);
  const std::string type_name = root->GetModuleType()->GetName();
  root->OnCommand(kViewPanel, kCommandProperties);
  root->OpenPanel();
  // Gives the last three entries: for the container its structure view before its panel, and after
  // both the panel of the child inside it.
  root->ReopenViews();
  EXPECT_EQ(document.opened, (std::vector<std::string>{"512 " + type_name + " 'Main'", "128 Main", "256 Main",
                                                       "128 Main", "128 Inner"}));
  // The panel's decorations answer the "Properties..." their menus end with.
  document.opened.clear();
  std::vector<CDocOb*> decorations = {root->AddChild(std::make_unique<CPanelBox2>(nullptr)),
                                      root->AddChild(std::make_unique<CPortal>(nullptr)),
                                      root->AddChild(std::make_unique<CTabBox>(nullptr))};
  for (CDocOb* object : decorations) object->OnCommand(kViewPanel, kCommandProperties);
  ASSERT_EQ(document.opened.size(), 3u);
  // The titles differ by object, so only the properties view's number and the space after it are
  // compared.
  for (const std::string& opened : document.opened) EXPECT_EQ(opened.substr(0, 4), "512 ");
}

}  // namespace

}  // namespace visual_ob_test
