/*
 * These tests pin down how CDocOb knows the version of the file being read, how its module type is
 * stored, and how selection and moving behave. The version is set by a ReadScope and asked for
 * through static calls, so it belongs to the reading thread and not to an object. The record tests
 * build the stored bytes by hand or with classlib::store_object and give them to read_as together
 * with a version. The selection tests put modules into a FakeContainer and count the notifications
 * that reach a Recorder.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/core/doc_model_fixture.h"

namespace doc_test {
RV_IMPLEMENT_SERIAL(RecordHolder, 1)
}  // namespace doc_test

namespace doc_ob_test {

using namespace doc_test;

namespace {

class Recorder : public Notifiable {
 public:
  void OnNotify(Notifier*, int code, intptr_t data) override { calls.emplace_back(code, data); }
  std::vector<std::pair<int, intptr_t>> calls;
};

}  // namespace

TEST(FileVersion, IsCurrentOutsideReadsAndFollowsNestedReadScopes) {
  EXPECT_EQ(CDocOb::GetFileVersion(), 93);
  EXPECT_FALSE(CDocOb::IsReading());
  {
    CDocOb::ReadScope outer(40);
    EXPECT_EQ(CDocOb::GetFileVersion(), 40);
    EXPECT_TRUE(CDocOb::IsReading());
    {
      // The inner version equals the one reported outside any read, so only the checks after this
      // block show that closing a scope brings back the enclosing 40 and not the default 93.
      CDocOb::ReadScope inner(93);
      EXPECT_EQ(CDocOb::GetFileVersion(), 93);
    }
    EXPECT_EQ(CDocOb::GetFileVersion(), 40);
    EXPECT_TRUE(CDocOb::IsReading());
  }
  EXPECT_EQ(CDocOb::GetFileVersion(), 93);
  EXPECT_FALSE(CDocOb::IsReading());
}

TEST(FileVersion, ReadOnOneThreadLeavesOtherInstancesAtTheirOwn) {
  CDocOb::ReadScope scope(30);
  int32_t seen = 0;
  // Both locals start with values the test does not expect, so a thread that failed to set them
  // would be noticed.
  bool reading = true;
  std::thread other([&] {
    seen = CDocOb::GetFileVersion();
    reading = CDocOb::IsReading();
  });
  // The join has to come before the checks, as the thread writes to these locals by reference.
  other.join();
  EXPECT_EQ(seen, 93);
  EXPECT_FALSE(reading);
}

struct TypeLinkCase {
  int32_t version;
  std::vector<uint8_t> part;  // the CDocOb part as stored
  int32_t expected_id;        // -1: no module type
};

class DocObRecord : public DocModel {};

TEST_F(DocObRecord, ReadsTheTypeLinkOfEveryFileVersion) {
  auto part = [](auto fill) {
    Bytes b;
    b.new_object("CDocOb");
    fill(b);
    return b.take();
  };
  // Versions 5 and 7 hold a reference only, 8 and 40 an index followed by a reference, 60 and 78
  // the index alone, and 79 and 93 a text id. Index 3 and the text "BI3" must lead to the same
  // registry entry.
  const std::vector<TypeLinkCase> cases = {
      {5, part([](Bytes& b) { b.null(); }), -1},  // only the container reference
      {7, part([](Bytes& b) { b.null(); }), -1},
      {8, part([](Bytes& b) { b.i32(2).null(); }), 2},
      {40, part([](Bytes& b) { b.i32(3).null(); }), 3},  // then a container reference, dropped
      {60, part([](Bytes& b) { b.i32(3); }), 3},
      {60, part([](Bytes& b) { b.i32(-1); }), -1},
      {78, part([](Bytes& b) { b.i32(4); }), 4},
      {79, part([](Bytes& b) { b.text("BI3"); }), 3},
      {93, part([](Bytes& b) { b.text("BI7"); }), 7},
      {93, part([](Bytes& b) { b.text("BI99"); }), -1},  // not in the registry
      {93, part([](Bytes& b) { b.text(""); }), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    auto object = read_as<CDocOb>(c.part, c.version);
    ASSERT_TRUE(object);  // every byte used
    if (c.expected_id < 0) EXPECT_EQ(object->GetModuleType(), nullptr);
    else EXPECT_EQ(object->GetModuleType(), registry.at_index(c.expected_id));
  }
}

TEST_F(DocObRecord, OldContainerReferenceOfTheWrongClassFailsTheRead) {
  Bytes b;
  // Version 40 expects a container reference after the index. Here the index 1 is followed by a
  // CPlug2 object in place of that reference, and the whole read must give no object.
  b.new_object("CDocOb").i32(1).new_object("CPlug2", 2).word(0).text("").known_class_object(1).i32(1).null();
  EXPECT_FALSE(read_as<CDocOb>(b.take(), 40));
}

TEST_F(DocObRecord, WritesTheUniqueIdInTheArchivesTextForm) {
  CDocOb object(type("VCA"));
  for (bool wide : {false, true}) {
    // The header takes 2 + 2 + 2 + 6 = 12 bytes, which is why the text is compared from offset 12.
    const auto bytes = classlib::store_object(&object, wide);
    // 0xFFFF, schema, name length, "CDocOb", then the text.
    const std::vector<uint8_t> tail(bytes.begin() + 12, bytes.end());
    // The wide form is marked by FF FE FF, then holds the count of characters, not bytes, and two
    // bytes for each character, low byte first. The narrow form is the count and one byte for each
    // character.
    if (wide) EXPECT_EQ(tail, (std::vector<uint8_t>{0xFF, 0xFE, 0xFF, 3, 'B', 0, 'I', 0, '7', 0}));
    else EXPECT_EQ(tail, (std::vector<uint8_t>{3, 'B', 'I', '7'}));
    auto back = read_as<CDocOb>(bytes, 93);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetModuleType(), type("VCA"));
  }
}

class Selection : public DocModel {};

TEST_F(Selection, NotifiesOnlyChangesAndExclusiveDeselectsSiblingsRegardless) {
  FakeContainer container;
  CUG* a = container.AddModule(type("Osc"));
  CUG* b = container.AddModule(type("Osc"));
  Recorder watcher;
  a->AddWatcher(&watcher);

  a->SetSelected(true, false);
  a->SetSelected(true, false);
  ASSERT_EQ(watcher.calls.size(), 1u);
  EXPECT_EQ(watcher.calls[0], std::make_pair(int(kNotifySelected), intptr_t(1)));

  // This selection is not exclusive, so a stays selected. The next call therefore finds nothing to
  // change in a, and the watcher's count must stay at 1.
  b->SetSelected(true, false);
  a->SetSelected(true, true);  // own flag unchanged, siblings still deselected
  EXPECT_EQ(watcher.calls.size(), 1u);
  EXPECT_FALSE(b->GetSelectedFlag());
  EXPECT_TRUE(a->GetSelectedFlag());
  // The recorder is declared after the container and so is destroyed before it. Removing it here
  // keeps a from holding a pointer to a dead watcher.
  a->RemoveWatcher(&watcher);
}

TEST_F(Selection, AnObjectCountsAsSelectedWhenItsContainerIs) {
  FakeContainer container;
  CUG* a = container.AddModule(type("Osc"));
  EXPECT_FALSE(a->IsSelected());
  // Only the container's own flag is set. IsSelected takes the container into account, while
  // GetSelectedFlag reports the object's own flag and stays false.
  container.SetSelected(true, false);
  EXPECT_TRUE(a->IsSelected());
  EXPECT_FALSE(a->GetSelectedFlag());
}

TEST_F(Selection, MoveToKeepsTheSize) {
  CUG module(type("Osc"));
  // The rectangle is 60 - 10 = 50 wide and 50 - 20 = 30 high, so a move to (100, 5) must end at
  // (150, 35).
  module.SetRect(kViewStructure, {10, 20, 60, 50});
  module.MoveTo(100, 5, kViewStructure);
  EXPECT_EQ(module.GetRect(kViewStructure), (doc_rect{100, 5, 150, 35}));
}

}  // namespace doc_ob_test
