/*
 * Checks how a CUG builds itself from its type's rows, keeps its plugs in order, notifies
 * watchers, stores and reads its record, and upgrades or replaces itself when it comes from an old
 * version. Simple tests make modules directly; those about wires, deletion and replacement put
 * them in a fake container that owns modules and wires. Record tests either store live objects and
 * read the bytes back, whole, cut or altered, or write bytes by hand. Hand-written records number
 * classes and objects together in order of first appearance, and later references in them rely on
 * those numbers.
 */
#include <gtest/gtest.h>

#include "core/iterators.h"
#include "tests/core/doc_model_fixture.h"

namespace cug_test {

using namespace doc_test;

namespace {

// Keeps each call as a pair of code and data in order of arrival, so a test can count one code
// apart from the others.
class Recorder : public Notifiable {
 public:
  void OnNotify(Notifier*, int code, intptr_t data) override { calls.emplace_back(code, data); }
  int count(int code) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](auto& c) { return c.first == code; }));
  }
  std::vector<std::pair<int, intptr_t>> calls;
};

// Lists descriptor indexes in the module's plug order, so duplicates and plugs out of order show
// up in a comparison.
std::vector<int> indexes(const CUG& m) {
  std::vector<int> out;
  for (const auto& p : m.GetPlugs()) out.push_back(p->GetIndex());
  return out;
}

std::vector<std::string> names(const CUG& m) {
  std::vector<std::string> out;
  for (const auto& p : m.GetPlugs()) out.push_back(p->get_name());
  return out;
}

}  // namespace

// Adds nothing to the fixture; it gives the tests that work on live modules a suite name of their
// own.
class Module : public DocModel {};

// Osc has one audio input, so FindPlugByKind finds it at position 0 and gives null at position 1:
// the position counts matches, not plugs. The parameter walk starts with the module's own Title
// and leaves out the plain output Audio Out, which is why six plugs add only five names.
TEST_F(Module, NewModuleTakesTitlePlugsAndTitleParameterFromItsType) {
  CUG osc(type("Osc"));
  EXPECT_EQ(osc.GetTitle(), "Osc");
  EXPECT_EQ(indexes(osc), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(osc.FindPlug("Pitch")->GetValueText(), "5");
  EXPECT_EQ(osc.FindPlugByKind(DR_IN, DT_FSAMPLE, 0), osc.FindPlug("Audio In"));
  EXPECT_EQ(osc.FindPlugByKind(DR_IN, DT_FSAMPLE, 1), nullptr);

  CUG sw(type("Switch (Many->1)"));
  EXPECT_NE(dynamic_cast<CPlugNameable*>(sw.FindPlug("Spare")), nullptr);
  CUG io(type("IO Mod"));
  EXPECT_NE(dynamic_cast<CPlugIO2*>(io.GetPlugs().front().get()), nullptr);

  // Its own parameters, then its plugs.
  auto it = osc.NewParameterIterator();
  std::vector<std::string> walked;
  for (it->First(); !it->IsDone(); it->Next()) walked.push_back(it->CurrentItem()->get_name());
  EXPECT_EQ(walked, (std::vector<std::string>{"Title", "Pitch", "Audio In", "Wave", "Midi In", "Range"}));
  osc.FindParameter("Title", false)->set_text("Lead");
  EXPECT_EQ(osc.GetTitle(), "Lead");
}

// Three of the five plugs are listed. IO_RENAMEABLE lets an output appear in the walk, but the
// same flag does not bring in the boundary plug Spare.
TEST_F(Module, ParameterWalkListsInputsParameterPlugsAndNamedOutputsOnly) {
  FakeType mixed("Mixed", 90, 0,
                 {{"In", DR_IN, DT_FSAMPLE},
                  {"Plain Out", DR_OUT, DT_FSAMPLE},
                  {"Named Out", DR_OUT, DT_FSAMPLE, "", "", IO_RENAMEABLE},
                  {"Level", DR_PARAMETER, DT_FLOAT, "1"},
                  {"Spare", DR_CONTAINER_IO, DT_FSAMPLE, "", "", IO_RENAMEABLE}});
  CUG module(&mixed);
  ASSERT_EQ(module.GetPlugs().size(), 5u);
  it_parameter_cug_plugs plugs(module);
  std::vector<std::string> walked;
  for (plugs.First(); !plugs.IsDone(); plugs.Next()) walked.push_back(plugs.CurrentItem()->get_name());
  EXPECT_EQ(walked, (std::vector<std::string>{"In", "Named Out", "Level"}));

  // A module whose plugs are all passed over is done at once.
  FakeType outputs_only("Outputs", 91, 0, {{"A", DR_OUT, DT_FSAMPLE}, {"B", DR_OUT, DT_FSAMPLE}});
  CUG quiet(&outputs_only);
  it_parameter_cug_plugs none(quiet);
  none.First();
  EXPECT_TRUE(none.IsDone());
}

// While the last plug is no boundary plug, a new plug goes in by descriptor index, behind an
// existing plug of the same index: a second 2 turns 0,1,2,3 into 0,1,2,2,3.
TEST_F(Module, InsertPlugKeepsDescriptorOrderExceptBeforeATrailingBoundaryPlug) {
  CUG osc(type("Osc"));
  osc.RemovePlug(osc.FindPlug("Audio In"));
  osc.AddPlug(1, type("Osc")->GetPlug(1));  // back between 0 and 2
  EXPECT_EQ(indexes(osc), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  CPlug2* first_wave = osc.FindPlug("Wave");
  CPlug2* second_wave = osc.AddPlug(2, type("Osc")->GetPlug(2));
  EXPECT_EQ(indexes(osc), (std::vector<int>{0, 1, 2, 2, 3, 4, 5}));
  EXPECT_EQ(osc.GetPlugs()[2].get(), first_wave);
  EXPECT_EQ(osc.GetPlugs()[3].get(), second_wave);

  CUG box(type("Container"));  // rows A, B, Old, then the boundary spare
  EXPECT_EQ(indexes(box), (std::vector<int>{0, 1, 2, 3}));
  box.AddPlug(0, type("Container")->GetPlug(0));  // not by index: just before the boundary plug
  EXPECT_EQ(indexes(box), (std::vector<int>{0, 1, 2, 0, 3}));
  box.AddPlug(5, type("Container")->GetPlug(0));
  EXPECT_EQ(indexes(box), (std::vector<int>{0, 1, 2, 0, 5, 3}));
  EXPECT_EQ(box.LastBoundaryPlug(), box.GetPlugs().back().get());
}

// Three SetRect calls give one notification: the second repeats the box, and the third names the
// panel view, which has no box of its own here. The parent's count is read after both the box and
// the title have changed and is still 1.
TEST_F(Module, SettersNotifyOnlyOnChangeAndTellTheContainer) {
  FakeContainer container;
  CUG* m = container.AddModule(type("Osc"));
  Recorder own, parent;
  m->AddWatcher(&own);
  container.AddWatcher(&parent);

  m->SetRect(kViewStructure, {1, 2, 3, 4});
  m->SetRect(kViewStructure, {1, 2, 3, 4});
  m->SetRect(kViewPanel, {9, 9, 9, 9});  // a module keeps only its structure box
  EXPECT_EQ(own.count(kNotifyRectChanged), 1);
  EXPECT_EQ(m->GetRect(kViewPanel), (doc_rect{1, 2, 3, 4}));

  m->SetTitle("Bass");
  EXPECT_EQ(own.count(kNotifyTitleChanged), 1);
  EXPECT_EQ(parent.count(kNotifyChildChanged), 1);

  m->OnCommand(kViewStructure, kCommandMute);
  EXPECT_TRUE(m->IsMuted());
  EXPECT_EQ(own.count(kNotifyMuteToggled), 1);
  // The recorders are declared after the container and so are destroyed before it; they must be
  // taken off first.
  m->RemoveWatcher(&own);
  container.RemoveWatcher(&parent);
}

// After Delete the container no longer holds a, so the pointer serves only as an address for Holds
// to look up. The far plug's list must be emptied too, or it would keep a pointer to a wire that
// is gone.
TEST_F(Module, DeleteRemovesItsWiresFromTheContainerAndLeavesIt) {
  FakeContainer container;
  CUG* a = container.AddModule(type("Osc"));
  CUG* b = container.AddModule(type("Osc"));
  ASSERT_TRUE(a->FindPlug("Audio Out")->Connect(b->FindPlug("Audio In")));
  ASSERT_EQ(container.WireCount(), 1u);
  a->Delete();
  EXPECT_EQ(container.WireCount(), 0u);
  EXPECT_FALSE(container.Holds(a));
  EXPECT_TRUE(b->FindPlug("Audio In")->GetLines().empty());
}

struct UpgradeCase {
  int32_t version;
  const char* expected_curve;
};

// Gain is taken out to imitate a file written before that row existed, and the upgrade has to put
// it back behind Response Curve. The curve correction ends between versions 16 and 17: a module
// from 16 gets "1", one from 17 has "0".
TEST_F(Module, UpgradeAddsMissingRowsResortsOldFilesAndFixesOldVcaCurves) {
  for (const UpgradeCase& c : {UpgradeCase{16, "1"}, UpgradeCase{17, "0"}}) {
    CUG vca(type("VCA"));
    vca.RemovePlug(vca.FindPlug("Gain"));
    vca.UpgradeFromVersion(c.version);
    EXPECT_EQ(names(vca), (std::vector<std::string>{"Response Curve", "Gain"}));
    EXPECT_EQ(vca.FindPlug("Response Curve")->GetValueText(), c.expected_curve);
  }
}

class ModuleRecord : public DocModel {
 protected:
  // Two modules and a switch in a container: wires into an audio input and a spare.
  void Build(FakeContainer& c) {
    // Both modules are owned by c; osc and sw are borrowed and valid only as long as it lives.
    osc = c.AddModule(type("Osc"));
    sw = c.AddModule(type("Switch (Many->1)"));
    osc->SetTitle("Lead");
    osc->FindPlug("Pitch")->SetValueText("7.5");
    osc->SetRect(kViewStructure, {10, 20, 110, 80});
    sw->SetMuted(true);
    // Connecting to the spare turns it into a plug named after the other end and leaves a fresh
    // spare behind it. A failing ASSERT leaves only Build, so the calling test would carry on.
    ASSERT_TRUE(osc->FindPlug("Audio Out")->Connect(sw->FindPlug("Spare")));
  }
  CUG* osc = nullptr;
  CUG* sw = nullptr;
};

TEST_F(ModuleRecord, RoundTripsInBothTextForms) {
  FakeContainer c;
  Build(c);
  ASSERT_EQ(names(*sw), (std::vector<std::string>{"Choice", "Out", "Audio Out", "Spare"}));
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide);
    const auto bytes = store_children(c, wide);
    ASSERT_FALSE(bytes.empty());
    auto holder = read_as<RecordHolder>(bytes, 93);
    ASSERT_TRUE(holder);
    ASSERT_EQ(holder->objects.size(), 3u);
    // The container puts new modules at the front, so sw, added last, is read first; the wire
    // comes after both modules.
    auto* sw2 = holder->at<CUG>(0);
    auto* osc2 = holder->at<CUG>(1);
    auto* wire = holder->at<CLine2>(2);
    ASSERT_TRUE(sw2 && osc2 && wire);
    EXPECT_EQ(osc2->GetModuleType(), type("Osc"));
    EXPECT_EQ(osc2->GetTitle(), "Lead");
    EXPECT_FALSE(osc2->IsMuted());
    EXPECT_TRUE(sw2->IsMuted());
    EXPECT_EQ(osc2->GetRect(kViewStructure), (doc_rect{10, 20, 110, 80}));
    EXPECT_EQ(osc2->FindPlug("Pitch")->GetValueText(), "7.5");
    EXPECT_EQ(names(*sw2), (std::vector<std::string>{"Choice", "Out", "Audio Out", "Spare"}));
    for (const auto& p : osc2->GetPlugs()) EXPECT_EQ(p->GetOwner(), osc2);
    EXPECT_EQ(wire->GetFromPlug(), osc2->FindPlug("Audio Out"));
    // Plug 2 is the one that the spare became when the wire was connected.
    EXPECT_EQ(wire->GetToPlug(), sw2->GetPlugs()[2].get());
    // Wire and plugs refer to each other, so the list at either end has to hold exactly this one
    // wire.
    EXPECT_EQ(wire->GetFromPlug()->GetLines(), std::vector<CLine2*>{wire});
    EXPECT_EQ(wire->GetToPlug()->GetLines(), std::vector<CLine2*>{wire});
  }
}

// Tries every proper prefix, so the record breaks off inside fields as well as between them. The
// read must then give no object at all, not a partly filled one.
TEST_F(ModuleRecord, EveryTruncationAndForeignObjectFailsTheReadCleanly) {
  FakeContainer c;
  Build(c);
  const auto bytes = store_children(c, false);
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + n);
    EXPECT_FALSE(read_as<RecordHolder>(cut, 93)) << n;
  }
  // A module where a plug belongs, and a plug count beyond the bytes.
  Bytes foreign;
  // The inner CUG is written out in full and the outer record goes on after it, so the read has to
  // fail on the kind of object and not for lack of bytes.
  foreign.new_object("CUG").text("BI1").word(1).new_object("CUG").text("").word(0).text("").word(0).rect(0, 0, 0,
                                                                                                         0);
  foreign.text("").word(0).rect(0, 0, 0, 0);
  EXPECT_FALSE(read_as<CUG>(foreign.take(), 93));
  Bytes huge;
  // The 16-bit count 0xFFFF says that a 32-bit count follows; 0x7FFFFFFF plugs cannot be present
  // in a record that ends right there.
  huge.new_object("CUG").text("BI1").word(0xFFFF).i32(0x7FFFFFFF);
  EXPECT_FALSE(read_as<CUG>(huge.take(), 93));
}

TEST_F(ModuleRecord, ReadsLegacyGraphicRecordsOfVersion36AndBelow) {
  // v36: the graphic-object record (registry index, the old window's link, box) instead of the
  // type link, no box after the muted word.
  Bytes v36;
  // After registry index 1 for Osc, the empty link and the box comes one plug with index 4, Osc's
  // Audio Out, its value and a wire count of 0, then the title and the muted word.
  v36.new_object("CUG").i32(1).null().rect(5, 6, 7, 8).word(1).new_object("CPlug2", 2).word(4).text("2.5");
  v36.word(0).text("Old Osc").word(1);
  auto m36 = read_as<CUG>(v36.take(), 36);
  ASSERT_TRUE(m36);
  EXPECT_EQ(m36->GetModuleType(), type("Osc"));
  EXPECT_EQ(m36->GetRect(kViewStructure), (doc_rect{5, 6, 7, 8}));
  EXPECT_TRUE(m36->IsMuted());
  // Reading keeps just the plugs found in the record; putting in missing rows is left to
  // UpgradeFromVersion.
  ASSERT_EQ(m36->GetPlugs().size(), 1u);
  EXPECT_EQ(m36->GetPlugs()[0]->get_name(), "Audio Out");
  EXPECT_EQ(m36->GetPlugs()[0]->GetValueText(), "2.5");

  // v7: no index in the graphic record; the type follows the title. v35 plugs carry no wires.
  Bytes v7;
  // The plug, with index 0 and value "x", stands before the type, 7 for VCA, so its name can be
  // settled only once that later number is known.
  v7.new_object("CUG").null().rect(1, 1, 2, 2).word(1).new_object("CPlug2", 2).word(0).text("x");
  v7.text("T").i32(7).word(0);
  auto m7 = read_as<CUG>(v7.take(), 7);
  ASSERT_TRUE(m7);
  EXPECT_EQ(m7->GetModuleType(), type("VCA"));
  EXPECT_EQ(m7->GetPlugs()[0]->get_name(), "Response Curve");
}

// kept holds the descriptor indexes expected after a record of this type and version has been
// read.
struct DropCase {
  const char* type_name;
  int32_t version;
  std::vector<int> kept;
};

// A Container record loses plug 2 at version 39 but not at 40, and its boundary plug 3 survives
// the drop. A Patch Select record loses plugs 3 and 4 at version 50 but not at 51.
TEST_F(ModuleRecord, OldContainerAndPatchSelectRecordsDropRetiredPlugs) {
  const std::vector<DropCase> cases = {
      {"Container", 39, {0, 1, 3}},
      {"Container", 40, {0, 1, 2, 3}},
      {"Patch Select", 50, {0, 1, 2}},
      {"Patch Select", 51, {0, 1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type_name) + " " + std::to_string(c.version));
    CUG original(type(c.type_name));
    // Fails early if the rows of these types change, since the expected indexes depend on them.
    ASSERT_EQ(original.GetPlugs().size(), c.type_name == std::string("Container") ? 4u : 5u);
    // Versions 39 to 51 store the type as a registry index.
    Bytes b;
    b.new_object("CUG").i32(type(c.type_name)->GetModuleId()).null();
    const auto& plugs = original.GetPlugs();
    b.word(static_cast<uint16_t>(plugs.size()));
    bool first = true;
    for (const auto& p : plugs) {
      const bool boundary = p->GetDirection() == DR_CONTAINER_IO;
      // The CUG class is number 1 and its object 2, so CPlug2, named in full by the first plug,
      // becomes 3, and later plugs refer to it by that number. The container's boundary plug comes
      // last and so does not shift it.
      if (boundary) b.new_object("CPlugIO2");
      else if (first) b.new_object("CPlug2", 2);
      else b.known_class_object(3);
      b.word(p->GetIndex()).text("").word(0);
      // A boundary plug's record is longer: its own name, a word and a link, empty here, follow
      // the common fields.
      if (boundary) b.text("Spare").word(2).null();
      first = false;
    }
    b.text("t").word(0).rect(0, 0, 20, 20);
    auto read = read_as<CUG>(b.take(), c.version);
    ASSERT_TRUE(read);
    EXPECT_EQ(indexes(*read), c.kept);
  }
}

// The old module's three wires pass to the new switch and a fourth joins the two Choice plugs,
// hence the wire count of 4. The list entry gets a box 20 wide and 20 high at the old module's top
// left corner: 100, 50 gives 100, 50, 120, 70.
TEST_F(Module, UpgradingASwitch2LeavesANewSwitchAndAListEntryWiredChoiceToChoice) {
  FakeContainer patch;
  CUG* a = patch.AddModule(type("Osc"));
  CUG* b = patch.AddModule(type("Osc"));
  CUG* old = patch.AddModule(type("Switch2"));
  old->SetRect(kViewStructure, {100, 50, 140, 90});
  old->SetTitle("Pick");
  ASSERT_TRUE(a->FindPlug("Audio Out")->Connect(old->FindPlug("In 1")));
  ASSERT_TRUE(b->FindPlug("Audio Out")->Connect(old->FindPlug("In 2")));
  ASSERT_TRUE(old->FindPlug("Out")->Connect(b->FindPlug("Audio In")));

  // The module replaces itself during this call, so afterwards old is good only as an address for
  // Holds.
  old->UpgradeFromVersion(60);

  EXPECT_FALSE(patch.Holds(old));
  CUG* sw = nullptr;
  CUG* entry = nullptr;
  for (auto& child : patch.children) {
    auto* m = dynamic_cast<CUG*>(child.get());
    if (m && m->GetModuleType() == type("Switch (Many->1)")) sw = m;
    if (m && m->GetModuleType() == type("List Entry")) entry = m;
    EXPECT_FALSE(m && m->GetModuleType() == type("Switch2"));
  }
  ASSERT_TRUE(sw && entry);
  EXPECT_EQ(sw->GetTitle(), "Pick");
  EXPECT_EQ(sw->GetRect(kViewStructure), (doc_rect{100, 50, 140, 90}));
  EXPECT_EQ(entry->GetRect(kViewStructure), (doc_rect{100, 50, 120, 70}));
  EXPECT_TRUE(sw->FindPlug("Out")->IsConnectedTo(b->FindPlug("Audio In")));
  // One named spare per old input, in order, then a fresh spare.
  ASSERT_EQ(sw->GetPlugs().size(), 5u);
  // Plugs 0 and 1 are Choice and Out, so the two old inputs land on 2 and 3 and the fresh spare on
  // 4.
  EXPECT_TRUE(sw->GetPlugs()[2]->IsConnectedTo(a->FindPlug("Audio Out")));
  EXPECT_TRUE(sw->GetPlugs()[3]->IsConnectedTo(b->FindPlug("Audio Out")));
  EXPECT_TRUE(sw->GetPlugs()[4]->IsUnusedSpare());
  EXPECT_TRUE(entry->FindPlug("Choice")->IsConnectedTo(sw->FindPlug("Choice")));
  EXPECT_EQ(patch.WireCount(), 4u);
}

// A patch's upgrades run while it is still being read, when a wire's destructor leaves its ends
// alone: a replaced module's wires must leave the plugs at their far ends all the same.
TEST_F(Module, AModuleReplacedWhileThePatchIsReadLeavesNoWireOfItsOwnAtTheFarEnds) {
  for (const char* old_type : {"Switch2", "Sample Player obsolete"}) {
    SCOPED_TRACE(old_type);
    FakeContainer patch;
    CUG* osc = patch.AddModule(type("Osc"));
    CUG* old = patch.AddModule(type(old_type));
    CPlug2* out = osc->FindPlug("Audio Out");
    CPlug2* in = osc->FindPlug("Audio In");
    int wired = 0;
    // Inputs are joined to osc's audio output and outputs to its audio input. wired makes sure
    // that the module had at least one wire to lose.
    for (const auto& plug : old->GetPlugs())
      if (plug->GetDatatype() == DT_FSAMPLE && plug->Connect(plug->GetDirection() == DR_OUT ? in : out)) ++wired;
    ASSERT_GT(wired, 0);
    {
      // While this object lives, the document counts as being read from version 60; the inner
      // block ends that state before the checks.
      CDocOb::ReadScope reading(60);
      old->UpgradeFromVersion(60);
    }
    ASSERT_FALSE(patch.Holds(old));
    // The far plugs may still list wires, since the replacement takes wires over. What counts is
    // that the container holds each of them: a leftover pointer would not be found there.
    for (const CPlug2* far : {out, in})
      for (const CLine2* wire : far->GetLines()) EXPECT_TRUE(patch.Holds(wire));
  }
  // A damaged patch can give such a module a boundary plug paired with another module's.
  FakeContainer patch;
  CUG* io = patch.AddModule(type("IO Mod"));
  CUG* old = patch.AddModule(type("Switch2"));
  auto* inside = dynamic_cast<CPlugIO2*>(io->GetPlugs().front().get());
  // Gives the Switch2 a boundary plug from another type's row; the two SetPartner calls then tie
  // it to the plug of the IO Mod.
  auto* crafted = dynamic_cast<CPlugIO2*>(old->AddPlug(3, type("IO Mod")->GetPlug(0)));
  ASSERT_TRUE(inside && crafted);
  inside->SetPartner(crafted);
  crafted->SetPartner(inside);
  {
    CDocOb::ReadScope reading(60);
    old->UpgradeFromVersion(60);
  }
  ASSERT_FALSE(patch.Holds(old));
  // crafted goes away with the old module, so inside must have let go of it.
  EXPECT_EQ(inside->GetPartnerPlug(), nullptr);
}

// Gate's value, the muted state and the wire have to arrive on the new player. The wire count
// stays at 1, so no second wire is left behind by the handover.
TEST_F(Module, UpgradingAnObsoleteSamplePlayerHandsItsWiresAndValuesToASoundfontPlayer) {
  FakeContainer patch;
  CUG* a = patch.AddModule(type("Osc"));
  CUG* old = patch.AddModule(type("Sample Player obsolete"));
  old->FindPlug("Gate")->SetValueText("4");
  old->ToggleMute();
  ASSERT_TRUE(old->FindPlug("Out")->Connect(a->FindPlug("Audio In")));
  old->UpgradeFromVersion(60);
  EXPECT_FALSE(patch.Holds(old));
  // New modules go to the front of the children, so the replacement is the first one.
  CUG* player = dynamic_cast<CUG*>(patch.children.front().get());
  ASSERT_TRUE(player && player->GetModuleType() == type("Soundfont Player"));
  EXPECT_EQ(player->FindPlug("Gate")->GetValueText(), "4");
  EXPECT_TRUE(player->IsMuted());
  EXPECT_TRUE(player->FindPlug("Out")->IsConnectedTo(a->FindPlug("Audio In")));
  EXPECT_EQ(patch.WireCount(), 1u);
}

TEST_F(ModuleRecord, WireListsThatDisagreeWithTheirWiresAreMadeConsistent) {
  // m1's plug and m3's plug list the wire; the wire runs from m1's plug to m2's, which lists
  // nothing.
  Bytes b;
  // RecordHolder is class 1 and object 2, CUG class 3, m1 object 4, CPlug2 class 5, m1's plug 6,
  // CLine2 class 7 and the wire 8. The wire introduces its target plug as 9, and m2 then claims
  // that plug with ref(9). The closing ref(8) makes the wire the holder's fourth object.
  b.new_object("RecordHolder").word(4);
  b.new_object("CUG").text("BI1").word(1).new_object("CPlug2", 2).word(4).text("").word(1);
  b.new_object("CLine2").text("").ref(6).known_class_object(5).word(1).text("").word(0);
  b.text("m1").word(0).rect(0, 0, 20, 20);
  b.known_class_object(3).text("BI1").word(1).ref(9).text("m2").word(0).rect(0, 0, 20, 20);
  b.known_class_object(3).text("BI1").word(1).known_class_object(5).word(0).text("").word(1).ref(8);
  b.text("m3").word(0).rect(0, 0, 20, 20);
  b.ref(8);
  auto holder = read_as<RecordHolder>(b.take(), 93);
  ASSERT_TRUE(holder);
  auto* m2 = holder->at<CUG>(1);
  auto* m3 = holder->at<CUG>(2);
  auto* wire = holder->at<CLine2>(3);
  ASSERT_TRUE(m2 && m3 && wire);
  // m3's false entry must be gone straight after the read, before OnLoaded has run; m2's missing
  // entry is checked after it.
  EXPECT_TRUE(m3->GetPlugs()[0]->GetLines().empty());
  wire->OnLoaded();  // as the container does after reading
  EXPECT_EQ(m2->GetPlugs()[0]->GetLines(), std::vector<CLine2*>{wire});

  // Deleting the module at the unlisted end takes the wire with it, and nothing dangles.
  holder->RemoveChild(m2).reset();
  EXPECT_EQ(holder->objects.size(), 2u);
  EXPECT_TRUE(holder->at<CUG>(0)->GetPlugs()[0]->GetLines().empty());
}

// Changes one byte at a time and expects the record either to be refused or to give objects that
// can go through OnLoaded and be destroyed. Besides two wired modules the record holds a
// container, its inner module and a wire to its boundary plug, so links of several kinds get
// altered.
TEST_F(ModuleRecord, MutatedRecordsEitherFailOrReadAndTearDownCleanly) {
  FakeContainer c;
  Build(c);
  CUG* box = c.Add(std::make_unique<FakeContainer>(type("Container")));
  auto* inside = static_cast<FakeContainer*>(box);
  inside->io_module = inside->AddModule(type("IO Mod"));
  ASSERT_TRUE(osc->FindPlug("Audio Out")->Connect(box->GetPlugs().back().get()));
  std::vector<const CDocOb*> objects;
  for (const auto& o : c.children) objects.push_back(o.get());
  // The inner module is a child of the inner container and not of c, so the loop above does not
  // collect it.
  objects.push_back(inside->io_module);
  const auto bytes = store_objects(objects, false);
  ASSERT_FALSE(bytes.empty());
  int read = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The results wrap at 8 bits: 0xFF + 1 gives 0, and 0 - 1 gives 0xFF.
    for (uint8_t value : {uint8_t(0), uint8_t(0xFF), uint8_t(bytes[i] + 1), uint8_t(bytes[i] - 1)}) {
      std::vector<uint8_t> mutated = bytes;
      mutated[i] = value;
      auto holder = read_as<RecordHolder>(mutated, 93);
      if (!holder) continue;
      ++read;
      // An altered link can leave a null entry among the objects, which is skipped. holder is
      // destroyed at the end of each turn, so tear-down is exercised for every record that could
      // be read.
      for (auto& o : holder->objects)
        if (o) o->OnLoaded();
    }
  }
  // Makes sure that the steps after the continue ran at least once.
  EXPECT_GT(read, 0);
}

}  // namespace cug_test
