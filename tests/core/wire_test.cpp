/*
 * Checks how wires (CLine2) settle their direction, follow the selection, notify watchers and are
 * stored, and how records of older versions become wires. The first tests connect the plugs of
 * live modules; the later ones build record bytes by hand and read them at a chosen version.
 * Reading a version 30 wire puts it in legacy_wire_list(), which outlives each test, and
 * UpgradeFromVersion then enters it in its plugs. A test that leaves wires in that list has to
 * clear it, since others expect it empty.
 */
#include <gtest/gtest.h>

#include "tests/core/doc_model_fixture.h"

namespace wire_test {

using namespace doc_test;

namespace {

// Keeps only the codes, in order of arrival, so that a test can compare the whole sequence of
// notifications.
class Recorder : public Notifiable {
 public:
  void OnNotify(Notifier*, int code, intptr_t data) override { codes.push_back(code); }
  std::vector<int> codes;
};

}  // namespace

class Wires : public DocModel {};

TEST_F(Wires, RunFromTheOutputSideWhicheverPlugComesFirst) {
  CUG osc(type("Osc")), box(type("Container"));
  enum Which { in, out, boundary };
  // A spare boundary plug drops itself when its wire goes, so it is looked up for each case.
  auto resolve = [&](Which w) {
    return w == in ? osc.FindPlug("Pitch") : w == out ? osc.FindPlug("Audio Out") : box.LastBoundaryPlug();
  };
  // a and b are the constructor's arguments in order, from the one expected as the source. A
  // boundary plug takes the role its partner leaves: source opposite "Pitch", destination opposite
  // "Audio Out".
  struct Case {
    Which a, b, from;
  };
  for (const Case& c : {Case{in, out, out}, Case{out, in, out}, Case{boundary, in, boundary},
                        Case{in, boundary, boundary}, Case{out, boundary, out}}) {
    CPlug2* a = resolve(c.a);
    CPlug2* b = resolve(c.b);
    // Lives for one pass only, so the next case starts with unwired plugs.
    CLine2 wire(a, b);
    EXPECT_EQ(wire.GetFromPlug(), c.from == c.a ? a : b);
    EXPECT_EQ(wire.GetToPlug(), c.from == c.a ? b : a);
    EXPECT_EQ(wire.GetModuleType(), type("Line"));
    EXPECT_EQ(wire.GetTitle(), "Line");
  }
  // Each wire left both plugs when it went.
  EXPECT_TRUE(osc.FindPlug("Pitch")->GetLines().empty());
  EXPECT_TRUE(osc.FindPlug("Audio Out")->GetLines().empty());
}

TEST_F(Wires, SelectedWhenTheContainerOrBothModulesAre) {
  FakeContainer patch;
  CUG* a = patch.AddModule(type("Osc"));
  CUG* b = patch.AddModule(type("Osc"));
  CLine2* wire = a->FindPlug("Audio Out")->Connect(b->FindPlug("Audio In"));
  ASSERT_TRUE(wire);
  // One selected end is not enough; the wire counts as selected only once b is too.
  a->SetSelected(true, false);
  EXPECT_FALSE(wire->IsSelected());
  b->SetSelected(true, false);
  EXPECT_TRUE(wire->IsSelected());
  // Both modules are deselected first, so only the container can account for the last result.
  a->SetSelected(false, false);
  b->SetSelected(false, false);
  patch.SetSelected(true, false);
  EXPECT_TRUE(wire->IsSelected());
}

TEST_F(Wires, HighlightNotifiesItsVisualAndModulesFindFeedbackWires) {
  FakeContainer patch;
  CUG* a = patch.AddModule(type("Osc"));
  CUG* b = patch.AddModule(type("Osc"));
  CLine2* wire = a->FindPlug("Audio Out")->Connect(b->FindPlug("Audio In"));
  Recorder watcher;
  wire->AddWatcher(&watcher);
  // The wire runs from a to b, so asking from b finds nothing. The single pair of codes expected
  // below also shows that this call notified nobody.
  EXPECT_FALSE(b->HighlightWiresTo(a));
  EXPECT_TRUE(a->HighlightWiresTo(b));
  EXPECT_EQ(wire->GetHighlight(), 1);
  EXPECT_EQ(watcher.codes, (std::vector<int>{kNotifyRectChanged, kNotifyHighlightSet}));
  wire->RemoveWatcher(&watcher);
}

TEST_F(Wires, ClipboardCopyWritesOnlySelectedWires) {
  FakeContainer patch;
  CUG* a = patch.AddModule(type("Osc"));
  CUG* b = patch.AddModule(type("Osc"));
  CUG* c = patch.AddModule(type("Osc"));
  ASSERT_TRUE(a->FindPlug("Audio Out")->Connect(b->FindPlug("Audio In")));
  ASSERT_TRUE(a->FindPlug("Audio Out")->Connect(c->FindPlug("Audio In")));
  // c stays unselected, so of the two wires on "Audio Out" only the one to b has both ends
  // selected.
  a->SetSelected(true, false);
  b->SetSelected(true, false);
  const auto all = classlib::store_object(a->FindPlug("Audio Out"));
  std::vector<uint8_t> selected;
  {
    CPlug2::SelectionCopyScope copying;
    selected = classlib::store_object(a->FindPlug("Audio Out"));
  }
  EXPECT_LT(selected.size(), all.size());
  // The filter ends with the scope: storing again gives the full bytes.
  EXPECT_EQ(classlib::store_object(a->FindPlug("Audio Out")), all);
}

// A v30 patch: two modules with a plug each and a wire stored input first.
std::vector<uint8_t> v30_patch() {
  // Classes and objects share one numbering, in order of appearance: RecordHolder is class 1 and
  // object 2, CUG 3 and 4, CPlug2 5 and 6, then the second module is 7 and its plug 8. The known
  // classes 3 and 5 and the wire's refs 6 and 8 rest on this, so a record inserted earlier shifts
  // them all.
  Bytes b;
  b.new_object("RecordHolder").word(3);
  b.new_object("CUG")
      .i32(1)
      .null()
      .rect(0, 0, 20, 20)
      .word(1)
      .new_object("CPlug2", 2)
      .word(0)
      .text("1")
      .text("m1")
      .word(0);
  b.known_class_object(3).i32(1).null().rect(0, 0, 20, 20).word(1).known_class_object(5).word(4).text("");
  b.text("m2").word(0);
  b.new_object("CLine2").ref(6).ref(8);
  return b.take();
}

TEST_F(Wires, OldWiresAreCollectedSwappedAndEnteredInTheirPlugs) {
  auto holder = read_as<RecordHolder>(v30_patch(), 30);
  ASSERT_TRUE(holder);
  auto* input = holder->at<CUG>(0)->GetPlugs()[0].get();
  auto* output = holder->at<CUG>(1)->GetPlugs()[0].get();
  auto* wire = holder->at<CLine2>(2);
  // Reading only collects the wire: it holds its ends in stored order, and the input does not list
  // it until the upgrade.
  ASSERT_EQ(legacy_wire_list(), std::vector<CLine2*>{wire});
  EXPECT_EQ(wire->GetFromPlug(), input);
  EXPECT_TRUE(input->GetLines().empty());
  // Without a type link in the record the wire keeps its constructor's type.
  EXPECT_EQ(wire->GetModuleType(), type("Line"));

  wire->UpgradeFromVersion(30);
  EXPECT_EQ(wire->GetFromPlug(), output);
  EXPECT_EQ(wire->GetToPlug(), input);
  EXPECT_EQ(input->GetLines(), std::vector<CLine2*>{wire});
  EXPECT_EQ(output->GetLines(), std::vector<CLine2*>{wire});
  wire->UpgradeFromVersion(30);  // entered once only
  EXPECT_EQ(output->GetLines().size(), 1u);
  legacy_wire_list().clear();
}

TEST_F(Wires, FailedOldReadsLeaveNoCollectedWireBehind) {
  const auto bytes = v30_patch();
  // Tries each proper prefix, from no bytes to one short of the whole. An entry left behind would
  // point to a wire that no returned holder owns.
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + n);
    EXPECT_FALSE(read_as<RecordHolder>(cut, 30)) << n;
    EXPECT_TRUE(legacy_wire_list().empty()) << n;
  }
}

struct WireTypeCase {
  int32_t version;
  int32_t stored_index;  // -1: no type stored
  const char* expected;
};

TEST_F(Wires, RecordsKeepAStoredTypeAndOtherwiseAreLines) {
  for (const WireTypeCase& c : {WireTypeCase{50, -1, "Line"}, WireTypeCase{50, 7, "VCA"},
                                WireTypeCase{60, -1, "Line"}, WireTypeCase{93, 7, "VCA"}}) {
    SCOPED_TRACE(c.version);
    Bytes b;
    b.new_object("CLine2");
    // The type is a number up to version 78 and text after it, so index 7 becomes "BI7" and no
    // type an empty text.
    if (c.version <= 78) b.i32(c.stored_index);
    else b.text(c.stored_index < 0 ? "" : "BI" + std::to_string(c.stored_index));
    // Records before version 59 carry one more link ahead of the two plugs.
    if (c.version < 59) b.null();
    b.null().null();
    auto wire = read_as<CLine2>(b.take(), c.version);
    ASSERT_TRUE(wire);
    EXPECT_EQ(wire->GetModuleType(), type(c.expected));
  }
}

TEST_F(Wires, LegacyWindowWireIsReadAndTurnedIntoAWireButNeverWritten) {
  Bytes b;
  b.new_object("CLine").i32(0).null().rect(1, 2, 3, 4).null().null();
  std::unique_ptr<CLine> legacy;
  {
    // load_object takes the version from this scope, not from an argument.
    CDocOb::ReadScope scope(20);
    legacy = classlib::load_object<CLine>(b.take(), true);
  }
  ASSERT_TRUE(legacy);
  CLine2 wire(*legacy);
  EXPECT_EQ(wire.GetModuleType(), type("Line"));
  EXPECT_TRUE(classlib::store_object(legacy.get()).empty());

  Bytes v7;  // no registry index before version 8
  v7.new_object("CLine").null().rect(1, 2, 3, 4).null().null();
  CDocOb::ReadScope scope(7);
  EXPECT_TRUE(classlib::load_object<CLine>(v7.take(), true));
}

TEST_F(Wires, MutatedOldPatchesEitherFailOrUpgradeAndTearDownCleanly) {
  const auto bytes = v30_patch();
  size_t read = 0, refused = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The casts wrap, so 0xFF plus 1 gives 0. Writing 0 over a zero byte leaves the patch intact,
    // which still has to read.
    for (uint8_t value : {uint8_t(0), uint8_t(0xFF), uint8_t(bytes[i] + 1), uint8_t(bytes[i] - 1)}) {
      std::vector<uint8_t> mutated = bytes;
      mutated[i] = value;
      auto holder = read_as<RecordHolder>(mutated, 30);
      if (!holder) {
        ++refused;
        EXPECT_TRUE(legacy_wire_list().empty()) << i;
        continue;
      }
      ++read;
      // Walks a copy, so the loop stays valid even if an upgrade changes the list.
      for (CLine2* wire : std::vector<CLine2*>(legacy_wire_list())) {
        wire->UpgradeFromVersion(30);
        // Tearing down relies on each end knowing its wire.
        for (CPlug2* end : {wire->GetFromPlug(), wire->GetToPlug()}) {
          // A changed ref can leave a wire without one of its ends.
          if (!end) continue;
          const auto& lines = end->GetLines();
          EXPECT_NE(std::find(lines.begin(), lines.end(), wire), lines.end()) << i;
        }
      }
      for (auto& o : holder->objects)
        if (o) o->OnLoaded();
      // Cleared before the holder goes at the end of this pass, so no entry outlives its wire.
      legacy_wire_list().clear();
    }
  }
  // Without both counts the test could pass with one of the two outcomes never reached.
  EXPECT_GT(read, 0u);
  EXPECT_GT(refused, 0u);
}

}  // namespace wire_test
