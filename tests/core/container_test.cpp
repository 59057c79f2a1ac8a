/*
 * Checks how a container keeps its children ordered, owned and watched, and how it is stored, read
 * back and upgraded from old file versions. Small test doubles record what happens: one collects
 * notifications, one a document's view hints, and logged modules and wires write their names to a
 * shared log when destroyed. Most tests build a tree by hand, with modules going to the head of
 * the child list and wires to the tail, then compare the whole list. The reading tests write
 * records byte by byte instead, so field order and version limits there must match the reader
 * exactly.
 */
#include "core/container.h"

#include <gtest/gtest.h>

#include "core/iterators.h"

#include "core/document.h"
#include "tests/core/doc_model_fixture.h"

namespace container_test {

using namespace doc_test;

namespace {

// Keeps the code and data of notifications in the order they arrive. The sender is dropped, so one
// recorder on two containers could not tell them apart.
class Recorder : public Notifiable {
 public:
  void OnNotify(Notifier*, int code, intptr_t data) override { got.emplace_back(code, data); }
  std::vector<std::pair<int, intptr_t>> got;
};

// Stands in as the root's document and stores each view hint. It is built on a null application,
// so it suits only tests that never need one.
class RecordingDocument : public CRavelcordDocBase {
 public:
  RecordingDocument() : CRavelcordDocBase(nullptr) {}
  void UpdateAllViews(int hint) override { hints.push_back(hint); }
  std::vector<int> hints;
};

// Null except while the destruction test runs, so logged objects that die at other times write
// nothing. The log is a local of that test, which must set this back to null before the log goes
// away.
std::vector<std::string>* destroyed = nullptr;

class LoggedModule : public CUG {
 public:
  LoggedModule(const Module_Info* type, std::string name) : CUG(type), name_(std::move(name)) {}
  // The destructor body runs before the members are destroyed, so the name can still be read here.
  ~LoggedModule() override {
    if (destroyed) destroyed->push_back(name_);
  }

 private:
  std::string name_;
};

class LoggedWire : public CLine2 {
 public:
  LoggedWire(CPlug2* a, CPlug2* b, std::string name) : CLine2(a, b), name_(std::move(name)) {}
  ~LoggedWire() override {
    if (destroyed) destroyed->push_back(name_);
  }

 private:
  std::string name_;
};

// Takes an untyped pointer, so the number depends on the static type the caller passes. Callers
// cast first to the type the notification carries, since a base part may have another address than
// the whole object.
std::intptr_t as_data(const void* p) { return reinterpret_cast<intptr_t>(p); }

// Lists titles from head to tail, wires included; a wire shows up as "Line".
std::vector<std::string> child_titles(const CContainer& c) {
  std::vector<std::string> titles;
  for (const auto& child : c.GetChildren()) titles.push_back(child->GetTitle());
  return titles;
}

}  // namespace

class Containers : public DocModel {
 protected:
  void SetUp() override {
    DocModel::SetUp();
    // Stored records name their class, as "CContainer" does in the records built below, so the
    // class is registered before a test reads one.
    classlib::register_class(CContainer::classInfo);
  }
  // The container owns the module and the returned pointer only borrows it. Each call puts its
  // module at the head, so adding a, then b gives the list b, a.
  CUG* AddOsc(CContainer& c, const std::string& title) {
    auto* m = static_cast<CUG*>(c.AddChild(std::make_unique<CUG>(type("Osc"))));
    m->SetTitle(title);
    return m;
  }
};

TEST_F(Containers, KeepWiresAtTheTailAndOtherChildrenAtTheHead) {
  CContainer c;
  CUG* a = AddOsc(c, "a");
  CUG* b = AddOsc(c, "b");
  // The list is now b, a, w1. Adding d puts it in front, and w2 goes behind w1, which gives d, b,
  // a, w1, w2.
  CLine2* w1 = c.AddLine(a->FindPlug("Audio Out"), b->FindPlug("Audio In"));
  CUG* d = AddOsc(c, "d");
  CLine2* w2 = c.AddLine(b->FindPlug("Audio Out"), d->FindPlug("Audio In"));
  EXPECT_EQ(child_titles(c), (std::vector<std::string>{"d", "b", "a", "Line", "Line"}));
  EXPECT_EQ(c.GetChildren()[3].get(), w1);
  EXPECT_EQ(c.GetChildren()[4].get(), w2);
  EXPECT_EQ(a->GetContainer(), &c);

  // Without a document editing is off and nothing moves.
  c.BringToFront(a);
  EXPECT_EQ(child_titles(c).front(), "d");
  RecordingDocument doc;
  c.SetDocument(&doc);
  c.BringToFront(a);
  EXPECT_EQ(child_titles(c), (std::vector<std::string>{"a", "d", "b", "Line", "Line"}));
  // For a wire the front is the tail of the list: w1 moves from index 3 to 4, behind w2, and the
  // modules stay in front of both.
  c.BringToFront(w1);
  EXPECT_EQ(c.GetChildren()[4].get(), w1);
  // The document is declared after the container and so is destroyed first. It is detached here so
  // the container does not keep a pointer to it.
  c.SetDocument(nullptr);

  // Module iteration passes over the wires.
  std::vector<CUG*> modules;
  // GetNextModule moves the position on by reference and leaves it negative after the last module,
  // which ends the loop.
  for (int at = c.GetFirstModulePosition(); at >= 0;) modules.push_back(c.GetNextModule(at));
  EXPECT_EQ(modules, (std::vector<CUG*>{a, d, b}));

  // The child walk lists every child, wires too, head to tail.
  std::vector<CDocOb*> children;
  it_doc_ob walk(c);
  for (walk.First(); !walk.IsDone(); walk.Next()) children.push_back(walk.CurrentItem());
  // The wires come out as w2, w1 because w1 was brought to the front above.
  EXPECT_EQ(children, (std::vector<CDocOb*>{a, d, b, w2, w1}));
}

TEST_F(Containers, AVisitorSeesTheContainerThenItsDirectChildrenInOrder) {
  CContainer c;
  c.SetTitle("outer");
  CUG* a = AddOsc(c, "a");
  auto* inner = static_cast<CContainer*>(c.AddChild(std::make_unique<CContainer>()));
  inner->SetTitle("inner");
  AddOsc(*inner, "deep");
  CUG* b = AddOsc(c, "b");
  c.AddLine(a->FindPlug("Audio Out"), b->FindPlug("Audio In"));
  struct Titles : NodeVisitor {
    void Visit(CDocOb& object) override { seen.push_back(object.GetTitle()); }
    std::vector<std::string> seen;
  } titles;
  c.Accept(titles);
  // Not into the inner container: a walk that wants depth lets each container accept it.
  EXPECT_EQ(titles.seen, (std::vector<std::string>{"outer", "b", "inner", "a", "Line"}));
}

TEST_F(Containers, NotifyAddedAndRemovedChildrenAndHandOwnershipBack) {
  CContainer c;
  Recorder watcher;
  c.AddWatcher(&watcher);
  auto made = std::make_unique<CUG>(type("Osc"));
  CUG* m = made.get();
  // InsertChild links the child without telling the watchers, unlike AddChild further down.
  c.InsertChild(std::move(made));
  EXPECT_TRUE(watcher.got.empty());
  std::unique_ptr<CDocOb> back = c.RemoveChild(m);
  EXPECT_EQ(back.get(), m);
  EXPECT_EQ(watcher.got,
            (std::vector<std::pair<int, intptr_t>>{{kNotifyRemoving, as_data(static_cast<CDocOb*>(m))}}));
  // The module is still alive, held by the returned pointer, but is no longer a child, so a second
  // removal gives null.
  EXPECT_EQ(c.RemoveChild(m), nullptr);
  watcher.got.clear();
  c.AddChild(std::move(back));
  // Only the first notification is compared, so AddChild may send others after it.
  EXPECT_EQ(watcher.got.front(), std::make_pair(int(kNotifyChildAdded), as_data(static_cast<CDocOb*>(m))));
  // Deleting a child goes through the container and frees it once.
  m->Delete();
  EXPECT_TRUE(c.GetChildren().empty());
  // The watcher is destroyed before the container, so it has to be taken off first.
  c.RemoveWatcher(&watcher);
}

TEST_F(Containers, PatchSelectComingOrGoingTellsTheParentAndTheDocument) {
  RecordingDocument doc;
  CContainer root;
  root.SetDocument(&doc);
  auto* inner = static_cast<CContainer*>(root.AddChild(std::make_unique<CContainer>()));
  Recorder watcher;
  root.AddWatcher(&watcher);
  // Building the tree may already have sent hints. They are dropped so that only those of the
  // Patch Select count.
  doc.hints.clear();
  // The data is the inner container's address as a CUG, not as a CDocOb as in the added and
  // removing notifications. The watcher sits on the root, so this checks what the parent sends.
  const std::pair<int, intptr_t> told{kNotifyChildChanged, as_data(static_cast<CUG*>(inner))};

  CDocOb* select = inner->AddChild(std::make_unique<CUG>(type("Patch Select")));
  EXPECT_TRUE(inner->HasPatchSelect());
  // Counts this one notification instead of comparing the whole list, so other notifications do
  // not disturb the check.
  EXPECT_EQ(std::count(watcher.got.begin(), watcher.got.end(), told), 1);
  EXPECT_EQ(doc.hints, std::vector<int>{39});

  std::unique_ptr<CDocOb> taken = inner->RemoveChild(select);
  EXPECT_FALSE(inner->HasPatchSelect());
  EXPECT_EQ(std::count(watcher.got.begin(), watcher.got.end(), told), 2);
  EXPECT_EQ(doc.hints, (std::vector<int>{39, 39}));

  // Other types stay quiet.
  inner->AddChild(std::make_unique<CUG>(type("Osc")));
  EXPECT_EQ(std::count(watcher.got.begin(), watcher.got.end(), told), 2);
  root.RemoveWatcher(&watcher);
}

TEST_F(Containers, DestroyWiresBeforeModulesAndTellTheDocument) {
  std::vector<std::string> log;
  destroyed = &log;
  RecordingDocument doc;
  {
    // The inner block ends the tree's life while the document and the log are both still there to
    // receive what the destructors report.
    CContainer root;
    root.SetDocument(&doc);
    auto* c = static_cast<CContainer*>(root.AddChild(std::make_unique<CContainer>()));
    auto* a = static_cast<CUG*>(c->AddChild(std::make_unique<LoggedModule>(type("Osc"), "a")));
    auto* b = static_cast<CUG*>(c->AddChild(std::make_unique<LoggedModule>(type("Osc"), "b")));
    c->AddChild(std::make_unique<LoggedWire>(a->FindPlug("Audio Out"), b->FindPlug("Audio In"), "w1"));
    c->AddChild(std::make_unique<LoggedWire>(b->FindPlug("Audio Out"), a->FindPlug("Audio In"), "w2"));
    doc.hints.clear();
  }
  destroyed = nullptr;
  // The child list is b, a, w1, w2, and the expected order is that list from tail to head. Wires
  // go first because they refer to plugs that their modules own.
  EXPECT_EQ(log, (std::vector<std::string>{"w2", "w1", "a", "b"}));
  // Two containers die here, the root and the inner one, and the document gets two hints.
  EXPECT_EQ(std::count(doc.hints.begin(), doc.hints.end(), int(kNotifySubPanelDeleted)), 2);
}

TEST_F(Containers, MakeTheirIoModuleOnceWhenAskedOrCreatedForTheType) {
  CContainer c;
  EXPECT_EQ(c.GetFirstModulePosition(), -1);
  CUG* io = c.GetIOModule();
  ASSERT_TRUE(io);
  EXPECT_EQ(io->GetModuleType(), type("IO Mod"));
  EXPECT_EQ(io->GetRect(kViewStructure), (doc_rect{20, 20, 40, 40}));
  AddOsc(c, "after");
  // A later module now stands ahead of the IO module in the list, yet the same one is found and no
  // second is made.
  EXPECT_EQ(c.GetIOModule(), io);
  EXPECT_EQ(c.GetChildren().size(), 2u);

  // Creation by type gives an IO module, a skin and program names from the start. Names count from
  // one, so index 127 is "Patch 128"; a container constructed without a type has empty names.
  std::unique_ptr<CDocOb> made = CContainer::CreateInstance(type("Container"));
  auto* typed = dynamic_cast<CContainer*>(made.get());
  ASSERT_TRUE(typed);
  ASSERT_EQ(typed->GetChildren().size(), 1u);
  EXPECT_EQ(typed->GetChildren()[0]->GetModuleType(), type("IO Mod"));
  EXPECT_EQ(typed->GetSkin(), "default");
  EXPECT_EQ(typed->GetProgramNameAt(0), "Patch 1");
  EXPECT_EQ(typed->GetProgramNameAt(127), "Patch 128");
  EXPECT_EQ(CContainer().GetProgramNameAt(0), "");
}

TEST_F(Containers, KeepExtentsAndScrollOriginsPerViewType) {
  CContainer c;
  EXPECT_EQ(c.GetViewExtent(kViewPanel), (doc_rect{30, 30, 530, 330}));
  EXPECT_EQ(c.GetViewExtent(kViewStructure), (doc_rect{0, 0, 500, 400}));
  EXPECT_EQ(c.GetViewExtent(kViewProperties), doc_rect{});
  // Setting the properties view writes the structure view's extent, while reading the properties
  // view gives an empty one. Scroll origins behave the same way below.
  c.SetViewExtent(kViewProperties, {1, 2, 3, 4});
  EXPECT_EQ(c.GetViewExtent(kViewStructure), (doc_rect{1, 2, 3, 4}));
  c.SetScrollOrigin(kViewPanel, 5, 6);
  c.SetScrollOrigin(kViewProperties, 7, 8);
  EXPECT_EQ(c.GetScrollOrigin(kViewPanel), (doc_point{5, 6}));
  EXPECT_EQ(c.GetScrollOrigin(kViewStructure), (doc_point{7, 8}));
  EXPECT_EQ(c.GetScrollOrigin(kViewProperties), doc_point{});
  c.OnViewBuilt(kViewPanel);
  c.OnViewBuilt(kViewStructure);
  c.OnViewClosed(kViewPanel);
  // Open views are kept as bits: panel and structure are both set, then closing the panel clears
  // only its own.
  EXPECT_EQ(c.GetOpenViews(), kViewStructure);
}

TEST_F(Containers, RoundTripRestoresTheBytesAfterTwoReversals) {
  CContainer c(type("Container"));
  CUG* m3 = AddOsc(c, "third");
  CUG* m2 = AddOsc(c, "second");
  CUG* m1 = AddOsc(c, "first");
  c.AddLine(m3->FindPlug("Audio Out"), m2->FindPlug("Audio In"));
  c.AddLine(m2->FindPlug("Audio Out"), m1->FindPlug("Audio In"));
  auto* inner = static_cast<CContainer*>(c.AddChild(std::make_unique<CContainer>(type("Container"))));
  inner->SetSkin("chrome");
  inner->SetProgramNameAt(3, "Bells");
  c.SetViewExtent(kViewPanel, {1, 2, 3, 4});
  c.SetScrollOrigin(kViewStructure, 9, 10);
  c.OnViewBuilt(kViewPanel);

  // Stored head to tail: the inner container, first, second, third, then the wires.
  const std::vector<uint8_t> a = classlib::store_object(&c);
  ASSERT_FALSE(a.empty());
  auto once = read_as<CContainer>(a, CDocOb::kCurrentFileVersion);
  ASSERT_TRUE(once);
  // Stored modules are first, second, third, and each one read goes to the head, so they come back
  // reversed. The wires go to the tail and keep their order, which is why index 4 is the wire from
  // "third".
  EXPECT_EQ(child_titles(*once),
            (std::vector<std::string>{"third", "second", "first", "Container", "Line", "Line"}));
  auto* wire = dynamic_cast<CLine2*>(once->GetChildren()[4].get());
  ASSERT_TRUE(wire);
  EXPECT_EQ(wire->GetFromPlug()->GetOwner()->GetTitle(), "third");
  EXPECT_EQ(once->GetViewExtent(kViewPanel), (doc_rect{1, 2, 3, 4}));
  EXPECT_EQ(once->GetScrollOrigin(kViewStructure), (doc_point{9, 10}));
  EXPECT_EQ(once->GetOpenViews(), kViewPanel);
  auto* read_inner = dynamic_cast<CContainer*>(once->GetChildren()[3].get());
  ASSERT_TRUE(read_inner);
  EXPECT_EQ(read_inner->GetSkin(), "chrome");
  EXPECT_EQ(read_inner->GetProgramNameAt(3), "Bells");
  EXPECT_EQ(read_inner->GetContainer(), once.get());

  const std::vector<uint8_t> b = classlib::store_object(once.get());
  auto twice = read_as<CContainer>(b, CDocOb::kCurrentFileVersion);
  ASSERT_TRUE(twice);
  // Only the second reading is compared with the first bytes: one pass reverses the modules, and
  // the next one turns them back.
  EXPECT_EQ(classlib::store_object(twice.get()), a);
}

namespace {

// More names than the tests look up, whose highest index is 127. The reader still has to consume
// all 130, or the current program stored after them would be read from the wrong place.
constexpr int kProgramNamesStored = 130;

// The values expected after reading a given version. Where the version lacks a field, this holds
// the default the reader must leave, such as skin "default" in version 47.
struct OldRecord {
  int32_t version;
  doc_point scroll;
  int32_t open_views;
  std::string skin;
  std::string name0;
};

// A childless container record of an old file version, with every field the version has.
std::vector<uint8_t> old_container(int32_t v) {
  // The header carries 93 for each version tried. The version that decides which fields are
  // present is handed to read_as separately, so the two must not be confused.
  Bytes bytes;
  bytes.new_object("CContainer", 93);
  if (v >= 79) {
    bytes.text("");
  } else if (v > 36) {
    bytes.i32(-1);
    if (v < 59) bytes.null();
  } else {
    // Up to version 36 the rectangle comes here, ahead of the title; from 37 on it follows the
    // title. Version 7 also has its -1 after the title instead of before the null.
    if (v >= 8) bytes.i32(-1);
    bytes.null().rect(0, 0, 20, 20);
  }
  bytes.word(0).text("Old");
  if (v <= 7) bytes.i32(-1);
  bytes.word(0);
  if (v > 36) bytes.rect(0, 0, 20, 20);
  // The child count is 32 bits wide from version 10 on and 16 bits before. A wrong width would
  // shift each field after it.
  if (v >= 10) bytes.i32(0);
  else bytes.word(0);
  bytes.rect(1, 1, 2, 2).rect(3, 3, 4, 4);
  // Two scroll origins, the panel's (5, 6) and then the structure's (7, 8).
  if (v > 27) bytes.i32(5).i32(6).i32(7).i32(8);
  if (v > 8) bytes.i32(0x100);
  if (v >= 48) bytes.text("chrome");
  if (v >= 50) {
    bytes.word(kProgramNamesStored);
    for (int i = 0; i < kProgramNamesStored; ++i) bytes.text("N" + std::to_string(i));
    bytes.i32(4);
  }
  return bytes.take();
}

}  // namespace

TEST_F(Containers, ReadEveryFieldThatTheFileVersionHas) {
  // Most versions sit beside a limit in the layout: 7 and 8 around the moved -1, 9 for the first
  // open views, 27 and 28 around the scroll origins, 49 and 50 around the program names.
  for (const OldRecord& c :
       {OldRecord{7, {}, 0, "default", ""}, OldRecord{8, {}, 0, "default", ""},
        OldRecord{9, {}, 0x100, "default", ""}, OldRecord{27, {}, 0x100, "default", ""},
        OldRecord{28, {5, 6}, 0x100, "default", ""}, OldRecord{47, {5, 6}, 0x100, "default", ""},
        OldRecord{49, {5, 6}, 0x100, "chrome", ""}, OldRecord{50, {5, 6}, 0x100, "chrome", "N0"},
        OldRecord{93, {5, 6}, 0x100, "chrome", "N0"}}) {
    SCOPED_TRACE(c.version);
    auto read = read_as<CContainer>(old_container(c.version), c.version);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetTitle(), "Old");
    EXPECT_EQ(read->GetViewExtent(kViewPanel), (doc_rect{1, 1, 2, 2}));
    EXPECT_EQ(read->GetViewExtent(kViewStructure), (doc_rect{3, 3, 4, 4}));
    EXPECT_EQ(read->GetScrollOrigin(kViewPanel), c.scroll);
    EXPECT_EQ(read->GetOpenViews(), c.open_views);
    EXPECT_EQ(read->GetSkin(), c.skin);
    EXPECT_EQ(read->GetProgramNameAt(0), c.name0);
    EXPECT_EQ(read->GetProgramNameAt(127), c.version >= 50 ? "N127" : "");
    EXPECT_EQ(read->GetCurrentProgram(), c.version >= 50 ? 4 : 0);
  }
}

TEST_F(Containers, RefuseChildCountsBeyondTheRecordAndKeepProgramsInRange) {
  for (int32_t count : {-1, 1000000}) {
    Bytes bytes;
    // A count that is negative or larger than the rest of the record could supply must fail the
    // whole read, giving null instead of a partly filled container.
    bytes.new_object("CContainer", 93).text("").word(0).text("t").word(0).rect(0, 0, 1, 1).i32(count);
    EXPECT_EQ(read_as<CContainer>(bytes.take(), 93), nullptr) << count;
  }
  CContainer c;
  std::vector<uint8_t> bytes = classlib::store_object(&c);
  // The current program is the record's last field.
  bytes[bytes.size() - 4] = 200;
  auto read = read_as<CContainer>(bytes, 93);
  ASSERT_TRUE(read);
  // The changed byte is the lowest of a little-endian 32-bit zero, so the stored program becomes
  // 200. That is out of range and falls back to 0.
  EXPECT_EQ(read->GetCurrentProgram(), 0);
}

TEST_F(Containers, ReplaceLegacyWiresOfFilesBeforeVersion45) {
  for (int32_t v : {44, 45}) {
    SCOPED_TRACE(v);
    Bytes bytes;
    // Versions 44 and 45 share this container layout, so only the handling of the old wire class
    // differs between the two passes.
    bytes.new_object("CContainer", 93).i32(-1).null().word(0).text("t").word(0).rect(0, 0, 1, 1);
    bytes.i32(1).new_object("CLine").i32(0).null().rect(0, 0, 1, 1).null().null();
    bytes.rect(0, 0, 1, 1).rect(0, 0, 1, 1).i32(0).i32(0).i32(0).i32(0).i32(0);
    auto read = read_as<CContainer>(bytes.take(), v);
    ASSERT_TRUE(read);
    // Anything that is not a document object is dropped.
    ASSERT_EQ(read->GetChildren().size(), v < 45 ? 1u : 0u);
    if (v < 45) {
      EXPECT_TRUE(dynamic_cast<CLine2*>(read->GetChildren()[0].get()));
    }
  }
}

TEST_F(Containers, EnterWiresInTheirPlugsOnLoadAndOnUpgrade) {
  CContainer c;
  CUG* a = AddOsc(c, "a");
  CUG* b = AddOsc(c, "b");
  CLine2* wire = c.AddLine(a->FindPlug("Audio Out"), b->FindPlug("Audio In"));
  // Only the source plug forgets the wire; the other end still lists it. Loading must add the
  // missing entry.
  a->FindPlug("Audio Out")->RemoveLine(wire);
  c.OnLoaded();
  EXPECT_EQ(a->FindPlug("Audio Out")->GetLines(), std::vector<CLine2*>{wire});

  // Wires of files before 37 wait on the legacy list until the root's upgrade.
  a->FindPlug("Audio Out")->RemoveLine(wire);
  b->FindPlug("Audio In")->RemoveLine(wire);
  // The list is shared by the whole process, so the upgrade has to empty it as well as enter the
  // wire at both ends.
  legacy_wire_list().push_back(wire);
  c.UpgradeFromVersion(30);
  EXPECT_TRUE(legacy_wire_list().empty());
  EXPECT_EQ(a->FindPlug("Audio Out")->GetLines(), std::vector<CLine2*>{wire});
  EXPECT_EQ(b->FindPlug("Audio In")->GetLines(), std::vector<CLine2*>{wire});
}

TEST_F(Containers, UpgradeTakesStrayWiresFromTheirOwnerBeforeVersion47) {
  CContainer root;
  auto* inner = static_cast<CContainer*>(root.AddChild(std::make_unique<CContainer>()));
  CUG* a = AddOsc(*inner, "a");
  CUG* b = AddOsc(*inner, "b");
  // Held by the root, though it joins modules of the inner container.
  auto made = std::make_unique<CLine2>(a->FindPlug("Audio Out"), b->FindPlug("Audio In"));
  CLine2* wire = made.get();
  // InsertChild places the wire under the root as a damaged or old tree would hold it, without the
  // container choosing its proper owner.
  root.InsertChild(std::move(made));
  root.UpgradeFromVersion(46);
  EXPECT_EQ(root.GetChildren().size(), 1u);
  ASSERT_EQ(inner->GetChildren().size(), 3u);
  // The wire joins a and b at the tail of the inner container, so the rule that wires follow
  // modules holds after the move too.
  EXPECT_EQ(inner->GetChildren().back().get(), wire);
}

// A damaged record can leave a wire out of the list of a plug it ends at. A module that an upgrade
// deletes must take that wire along too, not leave it pointing at the freed plug.
TEST_F(Containers, AnUpgradeThatDeletesAModuleTakesAlongAWireItsPlugDidNotList) {
  CContainer c;
  CUG* osc = AddOsc(c, "osc");
  auto* old = static_cast<CUG*>(c.AddChild(std::make_unique<CUG>(type("Switch2"))));
  CPlug2* in = old->FindPlug("In 1");
  auto made = std::make_unique<CLine2>(osc->FindPlug("Audio Out"), in);
  CLine2* wire = made.get();
  c.InsertChild(std::move(made));
  // The wire still ends at this plug, but the plug no longer knows it. Deleting the old switch by
  // its plugs' lists alone would miss the wire.
  in->RemoveLine(wire);
  {
    CDocOb::ReadScope reading(60);
    c.UpgradeFromVersion(60);
  }
  // Collects the plugs still alive after the upgrade. Wire ends are then compared by address only
  // and not followed, since a leftover end could point at freed memory.
  std::vector<const CPlug2*> plugs;
  for (const auto& child : c.GetChildren())
    if (auto* module = dynamic_cast<const CUG*>(child.get()))
      for (const auto& plug : module->GetPlugs()) plugs.push_back(plug.get());
  for (const auto& child : c.GetChildren()) {
    if (auto* held = dynamic_cast<const CLine2*>(child.get())) {
      for (const CPlug2* end : {held->GetFromPlug(), held->GetToPlug()})
        EXPECT_TRUE(end == nullptr || std::find(plugs.begin(), plugs.end(), end) != plugs.end());
    }
  }
  // As in a whole record: the new switch took the wire over.
  EXPECT_EQ(osc->FindPlug("Audio Out")->GetLines().size(), 1u);
}

TEST_F(Containers, UpgradeSurvivesModulesThatReplaceThemselves) {
  CContainer c;
  AddOsc(c, "keep");
  c.AddChild(std::make_unique<CUG>(type("Switch2")));
  AddOsc(c, "head");
  // The list starts as head, Switch2, keep. The old switch is replaced even at the current
  // version, and the upgrade must keep its place while children are removed and two new modules
  // and a wire are added around it.
  c.UpgradeFromVersion(CDocOb::kCurrentFileVersion);
  // The replacement takes over the old switch's title; the type tells them apart.
  std::vector<std::string> types;
  for (const auto& child : c.GetChildren()) types.push_back(child->GetModuleType()->GetName());
  EXPECT_EQ(types, (std::vector<std::string>{"List Entry", "Switch (Many->1)", "Osc", "Osc", "Line"}));
  EXPECT_EQ(child_titles(c)[2], "head");
}

TEST_F(Containers, FindTheirDocumentThroughTheRoot) {
  RecordingDocument doc;
  CContainer root;
  auto* inner = static_cast<CContainer*>(root.AddChild(std::make_unique<CContainer>()));
  EXPECT_EQ(inner->GetDocument(), nullptr);
  // Without a document above it, editing counts as disabled. Once the root has one, the inner
  // container follows that document's flag without being told itself.
  EXPECT_FALSE(inner->IsEditEnabled());
  root.SetDocument(&doc);
  EXPECT_EQ(inner->GetDocument(), &doc);
  EXPECT_TRUE(inner->IsEditEnabled());
  doc.edit_enabled = false;
  EXPECT_FALSE(inner->IsEditEnabled());
  root.SetDocument(nullptr);
}

}  // namespace container_test
