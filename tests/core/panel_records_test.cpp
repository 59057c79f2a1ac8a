// The panel's frames as records: the group box, the sub-panel and the tab box in the layouts of
// their file versions, and the window-based records of early files that become today's objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/graphic_object.h"
#include "core/panel_box.h"
#include "core/panel_box2.h"
#include "core/portal.h"
#include "gui/tab_box.h"
#include "registry/startup.h"
#include "tests/core/doc_model_fixture.h"

namespace panel_records_test {

using doc_test::Bytes;
using doc_test::read_as;

namespace {

// The types these objects meet, with their own creators; index = module id.
class PanelTypes : public doc_test::TypeListLookup {
 public:
  // The order of these calls fixes the module ids: Osc 0, Container 1, Panel Group 2, Sub Panel 3,
  // Tabbed Box 4, IO Mod 5. The hand-written records below hold these ids, as "BI2" or as the
  // number 2, so inserting a type in the middle would change what they mean.
  PanelTypes() {
    add("Osc", CUG::CreateInstance);
    add("Container", CContainer::CreateInstance);
    add("Panel Group", CPanelBox2::CreateInstance);
    add("Sub Panel", CPortal::CreateInstance);
    add("Tabbed Box", CTabBox::CreateInstance);
    add("IO Mod", CUG::CreateInstance);
  }
  std::unique_ptr<CDocOb> create_doc_object_by_name(const std::string& name) const override {
    // types_ and creators_ run in parallel: the index of the matching type picks its creator,
    // which gets that type as its argument. An unknown name gives null.
    for (size_t i = 0; i < types_.size(); ++i)
      if (types_[i]->GetName() == name) return creators_[i](types_[i].get());
    return nullptr;
  }

 private:
  void add(const std::string& name, doc_creator creator) {
    // The id is the list's size before the push and so equals the new entry's index. The creator
    // must be pushed in the same call to keep both lists in step.
    types_.push_back(std::make_unique<doc_test::FakeType>(name, static_cast<int32_t>(types_.size()), 0,
                                                          std::vector<doc_test::Row>{}));
    creators_.push_back(creator);
  }
  std::vector<doc_creator> creators_;
};

// Keeps code and data of the calls in order of arrival and leaves out the source, so a separate
// watcher is used for each object observed.
class CountingWatcher : public Notifiable {
 public:
  void OnNotify(Notifier*, int code, intptr_t data) override { seen.push_back({code, data}); }
  std::vector<std::pair<int, intptr_t>> seen;
};

class PanelRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    register_serialisable_classes();
    set_module_type_lookup(&types);
  }
  // Withdrawn before the fixture's members are destroyed, so that the lookup is not left pointing
  // at a dead list of types.
  void TearDown() override { set_module_type_lookup(nullptr); }
  const Module_Info* type(const std::string& name) const { return types.find_by_name(name); }

  // Stores the object and reads it back at the current file version. The result is null if the
  // read is refused, so callers test it first.
  template <class T>
  std::unique_ptr<T> round_trip(const T& original, bool wide = false) {
    return read_as<T>(classlib::store_object(&original, wide), CDocOb::kCurrentFileVersion);
  }

  PanelTypes types;
};

// Every shorter prefix of a record fails the read without a crash.
template <class T>
void expect_prefixes_refused(const std::vector<uint8_t>& bytes, int32_t version) {
  // Runs from empty input to one byte short of the whole record, so it suits only records whose
  // last byte is needed. Each length is a complete read, and the cost grows quickly with the
  // record's size.
  for (size_t n = 0; n < bytes.size(); ++n)
    EXPECT_FALSE(read_as<T>(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)), version))
        << n << " of " << bytes.size();
}

TEST_F(PanelRecords, GroupBoxStartsTitledGroupAndKeepsItsValuesThroughItsRecord) {
  CPanelBox2 box(type("Panel Group"));
  EXPECT_EQ(box.GetTitle(), "Group");
  EXPECT_EQ(box.GetRect(kViewPanel), (doc_rect{0, 0, 200, 150}));
  EXPECT_EQ(box.GetRect(kViewStructure), doc_rect{});
  // The title can be reached as a parameter too: it is set through the parameter here and must
  // come back both from GetTitle and from the parameter of the object read.
  generic_parameter* title = box.FindParameter("Title", false);
  ASSERT_NE(title, nullptr);
  title->set_text("Filter");
  box.SetRect(kViewPanel, {1, 2, 3, 4});
  for (bool wide : {false, true}) {
    auto read = round_trip(box, wide);
    ASSERT_TRUE(read) << wide;
    // Compares pointers: the object read must refer to the very type that the fixture's lookup
    // holds.
    EXPECT_EQ(read->GetModuleType(), type("Panel Group"));
    EXPECT_EQ(read->GetTitle(), "Filter");
    EXPECT_EQ(read->GetRect(kViewPanel), (doc_rect{1, 2, 3, 4}));
    EXPECT_EQ(read->FindParameter("Title", false)->get_text(), "Filter");
  }
  expect_prefixes_refused<CPanelBox2>(classlib::store_object(&box), CDocOb::kCurrentFileVersion);
}

TEST_F(PanelRecords, FramesTellOnlyOfARealChangeOfTheirPanelRectangle) {
  CPanelBox2 box(type("Panel Group"));
  CPortal portal(type("Sub Panel"));
  CTabBox tabs(type("Tabbed Box"));
  // All three frames start with the same panel rectangle, 0, 0, 200, 150, which the first step of
  // the loop relies on.
  for (CDocOb* frame : std::vector<CDocOb*>{&box, &portal, &tabs}) {
    CountingWatcher watcher;
    frame->AddWatcher(&watcher);
    frame->SetRect(kViewPanel, {0, 0, 200, 150});  // the same again
    frame->SetRect(kViewStructure, {5, 5, 6, 6});  // not a panel rectangle
    EXPECT_TRUE(watcher.seen.empty());
    // The structure rectangle set above must not have ended up in the panel rectangle.
    EXPECT_EQ(frame->GetRect(kViewPanel), (doc_rect{0, 0, 200, 150}));
    frame->SetRect(kViewPanel, {1, 1, 9, 9});
    // One change gives exactly one call, and its data names the view whose rectangle changed.
    EXPECT_EQ(watcher.seen, (std::vector<std::pair<int, intptr_t>>{{kNotifyRectChanged, kViewPanel}}));
    // The watcher ends with this turn of the loop while the frame lives on, so it has to be taken
    // off first.
    frame->RemoveWatcher(&watcher);
  }
}

struct VersionCase {
  int32_t version;
  // Whether the record starts with the module type; in the cases below this holds from version 41.
  bool has_doc_ob_part;  // group box and tab box
  // The mode expected after the read: 3 before version 68, whose records carry none, and from 68
  // on the 1 that the test writes.
  int32_t portal_scroll_mode;
};

// The record of each frame as a file of that version holds it.
std::vector<uint8_t> old_record(const char* class_name, int32_t v, bool doc_ob_part,
                                void (*rest)(Bytes&, int32_t)) {
  Bytes b;
  b.new_object(class_name);
  if (doc_ob_part) {
    // The type is a number up to version 78 and a text after that, and below 59 a null reference
    // follows it. So version 41 gives 2 and null, version 67 gives 2 alone, and version 93 gives
    // "BI2" alone.
    if (v <= 78) b.i32(2);
    else b.text("BI2");
    if (v < 59) b.null();
  }
  rest(b, v);
  return b.take();
}

TEST_F(PanelRecords, FramesReadTheLayoutsOfOlderFiles) {
  // The versions sit on both sides of two layout changes: 40 and 41 for the module type, 67 and 68
  // for the sub-panel's scroll bar mode.
  for (const VersionCase& c : {VersionCase{30, false, 3}, VersionCase{40, false, 3}, VersionCase{41, true, 3},
                               VersionCase{67, true, 3}, VersionCase{68, true, 1}, VersionCase{93, true, 1}}) {
    SCOPED_TRACE(c.version);
    auto box = read_as<CPanelBox2>(old_record("CPanelBox2", c.version, c.has_doc_ob_part,
                                              [](Bytes& b, int32_t) { b.text("Amp").rect(1, 2, 3, 4); }),
                                   c.version);
    ASSERT_TRUE(box);
    // Type 2 is "Panel Group": older files name it by their class.
    EXPECT_EQ(box->GetModuleType(), type("Panel Group"));
    EXPECT_EQ(box->GetTitle(), "Amp");
    EXPECT_EQ(box->GetRect(kViewPanel), (doc_rect{1, 2, 3, 4}));

    // The null after the rectangle ends the list of placed objects, which is empty here.
    auto tabs = read_as<CTabBox>(old_record("CTabBox", c.version, c.has_doc_ob_part,
                                            [](Bytes& b, int32_t) { b.text("A,B").rect(1, 2, 3, 4).null(); }),
                                 c.version);
    ASSERT_TRUE(tabs);
    // The tab box becomes a Panel Group as well: its record names type 2, and in the versions that
    // hold no type the read gives the same one.
    EXPECT_EQ(tabs->GetModuleType(), type("Panel Group"));
    EXPECT_EQ(tabs->GetTabList(), "A,B");

    // A sub-panel's record holds the module type in all of these versions, hence the fixed true in
    // place of the case's flag.
    auto portal = read_as<CPortal>(old_record("CPortal", c.version, true,
                                              [](Bytes& b, int32_t v) {
                                                b.text("Bass").rect(1, 2, 3, 4);
                                                if (v >= 68) b.i32(1);
                                              }),
                                   c.version);
    ASSERT_TRUE(portal);
    EXPECT_EQ(portal->GetShownName(), "Bass");
    EXPECT_EQ(portal->GetScrollBarMode(), c.portal_scroll_mode);
  }
}

class SubPanel : public PanelRecords {
 protected:
  void SetUp() override {
    // Comes first, so that the classes are registered and the type lookup is set before any object
    // is made.
    PanelRecords::SetUp();
    // Added at the head, so the list order is Bass, Osc, Lead, then the sub-panel.
    portal = static_cast<CPortal*>(parent.AddChild(std::make_unique<CPortal>(type("Sub Panel"))));
    add_titled(std::make_unique<CContainer>(type("Container")), "Lead");
    add_titled(std::make_unique<CUG>(type("Osc")), "Osc");
    add_titled(std::make_unique<CContainer>(type("Container")), "Bass");
  }
  void add_titled(std::unique_ptr<CDocOb> child, const std::string& title) {
    parent.AddChild(std::move(child))->SetTitle(title);
  }

  CContainer parent{nullptr};
  // Owned by parent, which was given the object in SetUp.
  CPortal* portal = nullptr;
};

TEST_F(SubPanel, ListsTheChildContainersAndShowsTheChosenOne) {
  generic_parameter* sub_panel = portal->FindParameter("Sub Panel", false);
  generic_parameter* scroll_bars = portal->FindParameter("Scroll Bars", false);
  ASSERT_NE(sub_panel, nullptr);
  ASSERT_NE(scroll_bars, nullptr);
  // Item 0 stands for no choice, and the child containers follow in list order. Osc is left out
  // because it is no container, so item 2 is Lead although Lead is the third titled child.
  EXPECT_EQ(sub_panel->get_list_spec(), "<none>,Bass,Lead");
  EXPECT_EQ(sub_panel->get_text(), "0");
  EXPECT_EQ(scroll_bars->get_list_spec(), "Auto,None,Enable");

  CountingWatcher own, container;
  portal->AddWatcher(&own);
  parent.AddWatcher(&container);
  sub_panel->set_text("2");
  EXPECT_EQ(portal->GetShownName(), "Lead");
  EXPECT_EQ(portal->GetTitle(), "Lead");
  EXPECT_EQ(sub_panel->get_text(), "2");
  // Cast to CDocOb first, because the notification carries that address and a base part need not
  // share the address of the whole object.
  const intptr_t self = reinterpret_cast<intptr_t>(static_cast<CDocOb*>(portal));
  EXPECT_EQ(own.seen, (std::vector<std::pair<int, intptr_t>>{{kNotifySubPanelTargetChanged, self}}));
  // One choice is told twice: to the sub-panel's own watchers as a new target, and to the
  // container's watchers as a changed child.
  EXPECT_EQ(container.seen, (std::vector<std::pair<int, intptr_t>>{{kNotifyChildChanged, self}}));

  sub_panel->set_text("7");  // no such item: nothing happens
  EXPECT_EQ(portal->GetShownName(), "Lead");
  EXPECT_EQ(own.seen.size(), 1u);
  scroll_bars->set_text("2");
  EXPECT_EQ(portal->GetScrollBarMode(), CPortal::kScrollEnable);
  // Both watchers are locals, while the container lives until the fixture is destroyed; left
  // attached, they could be called after they are gone.
  portal->RemoveWatcher(&own);
  parent.RemoveWatcher(&container);

  auto read = round_trip(*portal);
  ASSERT_TRUE(read);
  // The choice is stored as a name, not as a list position: the sub-panel just read stands in no
  // container and still answers Lead.
  EXPECT_EQ(read->GetShownName(), "Lead");
  EXPECT_EQ(read->GetScrollBarMode(), CPortal::kScrollEnable);
  EXPECT_EQ(read->GetRect(kViewPanel), (doc_rect{0, 0, 200, 150}));
  expect_prefixes_refused<CPortal>(classlib::store_object(portal), CDocOb::kCurrentFileVersion);
}

TEST_F(SubPanel, ANameNoChildHasReadsAsNone) {
  Bytes b;
  // Fields of a version 93 sub-panel: type id 3, the shown container's name, the rectangle and the
  // scroll bar mode.
  b.new_object("CPortal").text("BI3").text("Gone").rect(0, 0, 1, 1).i32(0);
  auto read = read_as<CPortal>(b.take(), 93);
  ASSERT_TRUE(read);
  parent.AddChild(std::move(read));
  // New children go to the head of the list, so the one just added is at the front.
  CPortal* gone = static_cast<CPortal*>(parent.GetChildren().front().get());
  EXPECT_EQ(gone->FindParameter("Sub Panel", false)->get_text(), "0");
}

TEST_F(PanelRecords, TabBoxRebuildsItsTabsAndMovesObjectsOfVanishedTabs) {
  CContainer parent(nullptr);
  auto* tabs = static_cast<CTabBox*>(parent.AddChild(std::make_unique<CTabBox>(type("Tabbed Box"))));
  auto* group = parent.AddChild(std::make_unique<CPanelBox2>(type("Panel Group")));
  auto* osc = parent.AddChild(std::make_unique<CUG>(type("Osc")));
  // Stands in for text measuring, at 7 units a character. "TAB2" measures 4 * 7 = 28, and the
  // tab's width of 34 is 6 more than that.
  tabs->RebuildTabs([](const std::string& name) { return static_cast<int32_t>(name.size()) * 7; });
  ASSERT_EQ(tabs->GetTabs().size(), 2u);
  EXPECT_EQ(tabs->GetTabs()[1].name, "TAB2");
  EXPECT_EQ(tabs->GetTabs()[1].width, 34);
  // Tabs count from 0, so index 2 lies past the two tabs there are now; it becomes the third tab
  // once the list below has three names.
  tabs->AddTagged(group, 2);
  tabs->AddTagged(osc, 0);

  tabs->FindParameter("Tab List", false)->set_text("One, Two ,Three");
  ASSERT_EQ(tabs->GetTabs().size(), 3u);
  // Blanks around a name are trimmed, and setting the parameter rebuilds the tabs at once.
  EXPECT_EQ(tabs->GetTabs()[1].name, "Two");
  EXPECT_EQ(tabs->GetTagged()[0].tab, 2);
  tabs->SetTabList("Only");
  // With a single name left, tab 2 is gone and its object moves to tab 0.
  EXPECT_EQ(tabs->GetTagged()[0].tab, 0);
  EXPECT_EQ(tabs->FindParameter("Tab List", false)->get_text(), "Only");

  // An object that the container lets go leaves the box.
  osc->Delete();
  ASSERT_EQ(tabs->GetTagged().size(), 1u);
  EXPECT_EQ(tabs->GetTagged()[0].object, group);
}

// A container holding a tab box with its placed objects, as one record.
TEST_F(PanelRecords, TabBoxRecordKeepsItsPlacedObjectsWithTheirContainer) {
  CContainer parent(type("Container"));
  auto* group = parent.AddChild(std::make_unique<CPanelBox2>(type("Panel Group")));
  auto* tabs = static_cast<CTabBox*>(parent.AddChild(std::make_unique<CTabBox>(type("Tabbed Box"))));
  // Since children are added at the head, the list is now osc, tab box, group: one placed object
  // stands before the tab box and one after it.
  auto* osc = parent.AddChild(std::make_unique<CUG>(type("Osc")));
  tabs->SetTabList("Main,FX");
  tabs->AddTagged(group, 1);
  tabs->AddTagged(osc, 0);
  tabs->SetRect(kViewPanel, {5, 6, 300, 200});

  const auto bytes = classlib::store_object(&parent);
  auto read = read_as<CContainer>(bytes, 93);
  ASSERT_TRUE(read);
  // Called before the checks because a tab box gives up placed objects that its container does not
  // hold in its own OnLoaded.
  read->OnLoaded();
  CTabBox* read_tabs = nullptr;
  for (const auto& child : read->GetChildren())
    if (auto* t = dynamic_cast<CTabBox*>(child.get())) read_tabs = t;
  ASSERT_NE(read_tabs, nullptr);
  EXPECT_EQ(read_tabs->GetTabList(), "Main,FX");
  EXPECT_EQ(read_tabs->GetRect(kViewPanel), (doc_rect{5, 6, 300, 200}));
  ASSERT_EQ(read_tabs->GetTagged().size(), 2u);
  // The placed objects keep the order in which they were added, group first.
  EXPECT_EQ(read_tabs->GetTagged()[0].object->GetTitle(), "Group");
  EXPECT_EQ(read_tabs->GetTagged()[0].tab, 1);
  EXPECT_EQ(read_tabs->GetTagged()[1].object->GetModuleType(), type("Osc"));
  // Each placed object must be the very child that the container holds, compared by address, and
  // not a second copy made by the read.
  for (const auto& tagged : read_tabs->GetTagged())
    EXPECT_NE(std::find_if(read->GetChildren().begin(), read->GetChildren().end(),
                           [&](const auto& c) { return c.get() == tagged.object; }),
              read->GetChildren().end());
  expect_prefixes_refused<CContainer>(bytes, 93);
}

TEST_F(PanelRecords, TabBoxDropsPlacedRecordsThatAreNoChildOfItsContainer) {
  // The box names a module that no container holds.
  Bytes b;
  b.new_object("CTabBox").text("BI4").text("A").rect(0, 0, 1, 1);
  // A module record of type 0 with no plugs, a title, the muted word and a rectangle; the number
  // after it is the tab index that belongs to the placed object.
  b.new_object("CUG").text("BI0").word(0).text("Loose").word(0).rect(0, 0, 1, 1).i32(0);
  // Ends the list of placed objects.
  b.null();
  // Held by no owner, the loose module makes the archive refuse the record.
  EXPECT_FALSE(read_as<CTabBox>(b.take(), 93));

  CTabBox loose(type("Tabbed Box"));
  CUG elsewhere(type("Osc"));
  loose.AddTagged(&elsewhere, 0);
  loose.OnLoaded();  // in no container: nothing can be placed
  EXPECT_TRUE(loose.GetTagged().empty());
}

TEST_F(PanelRecords, GraphicObjectRecordsOfEarlyFiles) {
  // From version 8 an identifier leads; the object record may refer back to one read before.
  Bytes v8;
  // The fields are identifier, reference and rectangle. Reference 2 names the first object of an
  // archive, which here is this record itself.
  v8.new_object("CGraphicObject").i32(3).ref(2).rect(1, 2, 3, 4);
  // load_object takes no version, so the scope supplies it; the version 7 scope opened further
  // down takes over for the second read.
  CDocOb::ReadScope scope8(8);
  auto with_id = classlib::load_object<CGraphicObject>(v8.take(), true);
  ASSERT_TRUE(with_id);
  EXPECT_EQ(with_id->GetIdentifier(), 3);
  EXPECT_EQ(with_id->GetRect(), (doc_rect{1, 2, 3, 4}));

  Bytes v7;
  // Before version 8 no identifier is stored and the record starts with the object reference, here
  // null; the box's title follows the graphic part.
  v7.new_object("CPanelBox").null().rect(5, 6, 7, 8).text("Old");
  CDocOb::ReadScope scope7(7);
  auto box = classlib::load_object<CPanelBox>(v7.take(), true);
  ASSERT_TRUE(box);
  // -1 is what an object answers when its record held no identifier.
  EXPECT_EQ(box->GetIdentifier(), -1);
  EXPECT_EQ(box->GetTitle(), "Old");
  EXPECT_EQ(box->GetRect(), (doc_rect{5, 6, 7, 8}));
  EXPECT_TRUE(classlib::store_object(box.get()).empty());  // never written
}

TEST_F(PanelRecords, VersionNineContainerTurnsItsTitledBoxIntoAPanelGroup) {
  // The container's own record (graphic part, no plugs, title, muted word), then its legacy list
  // holding one titled box whose graphic part links back to the container (load index 2).
  Bytes b;
  // The leading 1 is the module index, which is Container in the fixture's list; a null link and
  // the rectangle complete the graphic part.
  b.new_object("CContainer", 93).i32(1).null().rect(0, 0, 20, 20).word(0).text("Main").word(0);
  // The word 1 is the number of boxes that follow.
  b.word(1).new_object("CPanelBox").i32(-1).ref(2).rect(10, 20, 110, 80).text("Strings");
  b.rect(0, 0, 0, 0).rect(0, 0, 0, 0).i32(0);  // extents, open views
  auto container = read_as<CContainer>(b.take(), 9);
  ASSERT_TRUE(container);
  ASSERT_EQ(container->GetChildren().size(), 1u);
  // The cast gives null unless the old CPanelBox was replaced by a CPanelBox2 during the read.
  auto* group = dynamic_cast<CPanelBox2*>(container->GetChildren()[0].get());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetModuleType(), type("Panel Group"));
  EXPECT_EQ(group->GetTitle(), "Strings");
  // The old box had a single rectangle, which becomes the panel rectangle of the new group.
  EXPECT_EQ(group->GetRect(kViewPanel), (doc_rect{10, 20, 110, 80}));
  // The new group must also know its container, just like a child added by AddChild.
  EXPECT_EQ(group->GetContainer(), container.get());
}

}  // namespace

}  // namespace panel_records_test
