#include <gtest/gtest.h>

#include "core/document.h"
#include "tests/core/doc_model_fixture.h"

namespace plug_test {

using namespace doc_test;

namespace {

// A module that records the upstream messages that reach it.
class ListeningModule : public CUG {
 public:
  using CUG::CUG;
  void OnPlugMessage(CPlug2* output, CPlug2* origin, int code) override {
    messages.push_back({output, origin, code});
  }
  struct Message {
    CPlug2* output;
    CPlug2* origin;
    int code;
  };
  std::vector<Message> messages;
};

// Pairs two boundary plugs both ways, the entry facing in and its partner out.
void pair_boundary(CPlugIO2* entry, CPlugIO2* partner) {
  entry->SetLinkDirection(DR_IN);
  partner->SetLinkDirection(DR_OUT);
  entry->SetPartner(partner);
  partner->SetPartner(entry);
}

}  // namespace

class Plugs : public DocModel {
 protected:
  void SetUp() override {
    DocModel::SetUp();
    a = patch.AddModule(type("Osc"));
    b = patch.AddModule(type("Osc"));
    list = patch.Add(std::make_unique<ListeningModule>(type("List Entry")));
    sw = patch.AddModule(type("Switch (Many->1)"));
    sw2 = patch.AddModule(type("Switch (Many->1)"));
    box = patch.Add(std::make_unique<FakeContainer>(type("Container")));
    box->io_module = box->AddModule(type("IO Mod"));
  }
  CPlug2* plug(CUG* m, const char* name) { return m->FindPlug(name); }

  FakeContainer patch;
  CUG* a = nullptr;
  CUG* b = nullptr;
  ListeningModule* list = nullptr;
  CUG* sw = nullptr;
  CUG* sw2 = nullptr;
  FakeContainer* box = nullptr;
};

TEST_F(Plugs, ConnectAppliesItsRulesInOrderWithTheirMessages) {
  ASSERT_TRUE(plug(list, "Choice")->Connect(plug(sw, "Choice")));
  ASSERT_TRUE(plug(a, "Audio Out")->Connect(plug(b, "Audio In")));
  struct Case {
    CPlug2* from;
    CPlug2* to;
    const char* message;  // null: connected
  };
  const std::vector<Case> cases = {
      {plug(a, "Audio Out"), plug(b, "Audio Out"),
       "Can't connect same direction plugs (plugs on the left = Inputs, right = Outputs"},
      {plug(a, "Audio Out"), plug(b, "Pitch"),
       "Can't connect different plug types (eg you can't connect a voltage p_to a filename)"},
      {plug(sw2, "Choice"), plug(a, "Audio Out"),
       "Can't connect different plug types (eg you can't connect a voltage p_to a filename)"},
      {plug(a, "Audio Out"), plug(b, "Audio In"), "These two plugs are already connected"},
      {plug(b, "Audio Out"), plug(b, "Audio In"), nullptr},  // audio inputs take many wires
      {plug(b, "Wave"), plug(list, "Choice"), "The choices in this listbox are not compatible with that plug"},
      {plug(list, "Choice"), plug(b, "Wave"), "This is the wrong type of listbox"},
      {plug(list, "Choice"), plug(sw2, "Choice"), nullptr},  // the same choices
      {plug(b, "Audio Out"), plug(sw, "Choice"),
       "Can't connect different plug types (eg you can't connect a voltage p_to a filename)"},
      {plug(sw2, "Choice"), plug(list, "Choice"), "This type of plug only accepts only one input"},
      // A list output with wires only feeds inputs of the same choices, a boundary included.
      {plug(list, "Choice"), box->GetPlugs().back().get(), "This is the wrong type of listbox"},
      {plug(patch.AddModule(type("List Entry")), "Choice"), box->GetPlugs().back().get(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message ? c.message : "connects");
    os::clear_recorded_messages();
    CLine2* wire = c.from->Connect(c.to);
    if (c.message) {
      EXPECT_EQ(wire, nullptr);
      EXPECT_EQ(last_message(), c.message);
    } else {
      ASSERT_NE(wire, nullptr);
      EXPECT_TRUE(patch.Holds(wire));
      EXPECT_TRUE(os::recorded_messages().empty());
    }
  }
  os::clear_recorded_messages();
  EXPECT_EQ(plug(a, "Pitch")->Connect(plug(a, "Pitch")), nullptr);
  EXPECT_TRUE(os::recorded_messages().empty());
}

TEST_F(Plugs, MidiInputsTakeManyWiresListInputsOne) {
  CUG* midi_source = patch.AddModule(type("Osc"));
  ASSERT_TRUE(plug(midi_source, "Midi In") != nullptr);
  // Orientation follows the directions, whichever plug asks.
  CLine2* wire = plug(b, "Audio In")->Connect(plug(a, "Audio Out"));
  ASSERT_TRUE(wire);
  EXPECT_EQ(wire->GetFromPlug(), plug(a, "Audio Out"));
  EXPECT_EQ(wire->GetToPlug(), plug(b, "Audio In"));
  ASSERT_TRUE(plug(list, "Choice")->Connect(plug(b, "Wave")));
  CUG* list2 = patch.AddModule(type("List Entry"));
  EXPECT_FALSE(plug(list2, "Choice")->Connect(plug(b, "Wave")));
}

TEST_F(Plugs, FirstWireOnASpareMakesANewSpareNamedAfterTheOtherEnd) {
  CPlug2* spare = plug(sw, "Spare");
  ASSERT_TRUE(plug(a, "Audio Out")->Connect(spare));
  ASSERT_EQ(sw->GetPlugs().size(), 4u);
  EXPECT_EQ(spare->get_name(), "Audio Out");
  EXPECT_TRUE(spare->is_shown());
  CPlug2* new_spare = sw->GetPlugs().back().get();
  EXPECT_EQ(new_spare->get_name(), "Spare");
  EXPECT_TRUE(new_spare->IsUnusedSpare());
  EXPECT_FALSE(new_spare->is_shown());
  EXPECT_FALSE(new_spare->is_editable());
  // A second wire on the same plug makes no further spare.
  ASSERT_TRUE(plug(b, "Audio Out")->Connect(spare));
  EXPECT_EQ(sw->GetPlugs().size(), 4u);
}

TEST_F(Plugs, ListWiresAskTheProducerUpstreamAndSettableOutputsTakeTheInputsValue) {
  plug(sw, "Choice")->SetValueText("1");
  ASSERT_TRUE(plug(sw, "Choice")->Connect(plug(list, "Choice")));
  EXPECT_EQ(plug(list, "Choice")->GetValueText(), "1");
  ASSERT_FALSE(list->messages.empty());
  for (const auto& m : list->messages) {
    EXPECT_EQ(m.output, plug(list, "Choice"));
    EXPECT_EQ(m.code, kUpstreamListRequest);
  }
  EXPECT_TRUE(std::any_of(list->messages.begin(), list->messages.end(),
                          [&](const auto& m) { return m.origin == plug(sw, "Choice"); }));
  // The list output now offers the choices of the input it feeds.
  EXPECT_EQ(plug(list, "Choice")->get_list_spec(), "A,B");
}

TEST_F(Plugs, BoundaryPlugWiredFromOutsideLinksAPartnerInside) {
  auto* outer = dynamic_cast<CPlugIO2*>(box->GetPlugs().back().get());
  CUG* io = box->io_module;
  auto* inner = dynamic_cast<CPlugIO2*>(io->GetPlugs().back().get());
  ASSERT_TRUE(outer && inner);
  ASSERT_TRUE(plug(list, "Choice")->Connect(outer));  // an audio row, fed a list
  EXPECT_EQ(outer->GetPartnerPlug(), inner);
  EXPECT_EQ(inner->GetPartnerPlug(), outer);
  EXPECT_EQ(outer->GetDirection(), DR_IN);
  EXPECT_EQ(inner->GetDirection(), DR_OUT);
  EXPECT_EQ(outer->get_name(), "Choice");
  EXPECT_EQ(inner->get_name(), "Choice");
  // Both sides keep a spare for the next link.
  EXPECT_EQ(box->LastBoundaryPlug()->get_name(), "Spare");
  EXPECT_NE(box->LastBoundaryPlug(), outer);
  EXPECT_EQ(io->GetPlugs().size(), 2u);

  // Unfed inside, the pair takes its type from the plug that feeds it...
  EXPECT_EQ(outer->GetDatatype(), DT_ENUM);
  EXPECT_EQ(inner->GetDatatype(), DT_ENUM);
  // ...and, once it feeds a module plug, its choices from that plug.
  ASSERT_TRUE(inner->Connect(plug(box->AddModule(type("Osc")), "Wave")));
  EXPECT_EQ(outer->get_list_spec(), "Sine,Saw");

  outer->SetName("Signal");
  EXPECT_EQ(inner->get_name(), "Signal");
}

TEST_F(Plugs, BoundaryPlugFeedingOutwardsActsAsAnOutput) {
  CPlug2* outer = box->GetPlugs().back().get();
  CPlug2* inner = box->io_module->GetPlugs().back().get();
  plug(b, "Pitch")->SetValueText("3.25");
  ASSERT_TRUE(outer->Connect(plug(b, "Pitch")));
  EXPECT_EQ(outer->GetDirection(), DR_OUT);
  EXPECT_EQ(inner->GetDirection(), DR_IN);
  EXPECT_EQ(inner->GetValueText(), "3.25");
  EXPECT_EQ(inner->get_name(), "Pitch");
}

TEST_F(Plugs, RemovingAPlugDeletesItsWiresAndDropsSparesLeftUnused) {
  CPlug2* spare = plug(sw, "Spare");
  ASSERT_TRUE(plug(a, "Audio Out")->Connect(spare));
  ASSERT_EQ(sw->GetPlugs().size(), 4u);
  a->RemovePlug(plug(a, "Audio Out"));
  EXPECT_EQ(patch.WireCount(), 0u);
  // The named plug lost its only wire and went; the fresh spare stays.
  ASSERT_EQ(sw->GetPlugs().size(), 3u);
  EXPECT_EQ(sw->GetPlugs().back()->get_name(), "Spare");

  // Deleting the last wire of a boundary pair drops both partners' spent plugs.
  CPlug2* outer = box->GetPlugs().back().get();
  CLine2* wire = plug(b, "Audio Out")->Connect(outer);
  ASSERT_TRUE(wire);
  ASSERT_EQ(box->io_module->GetPlugs().size(), 2u);
  wire->Delete();
  EXPECT_EQ(box->io_module->GetPlugs().size(), 1u);
  EXPECT_EQ(box->GetPlugs().size(), 4u);
}

TEST_F(Plugs, ValueAnswersFollowTheRow) {
  CPlug2* range = plug(a, "Range");
  EXPECT_EQ(range->GetRangeMin(), 1);
  EXPECT_EQ(range->GetRangeMax(), 200);
  EXPECT_EQ(range->get_min(), 1);
  EXPECT_EQ(plug(a, "Audio In")->get_units(), "Volts");
  EXPECT_EQ(plug(a, "Pitch")->get_units(), "");
  EXPECT_FALSE(plug(a, "Audio Out")->is_editable());
  EXPECT_TRUE(plug(list, "Choice")->is_editable());
  EXPECT_FALSE(range->IsDrawnInStructure());
  EXPECT_TRUE(range->HasOwnValue());
  EXPECT_FALSE(plug(a, "Audio Out")->HasOwnValue());
  EXPECT_TRUE(plug(list, "Choice")->HasOwnValue());
  EXPECT_EQ(plug(a, "Pitch")->get_comment(), "about Pitch");

  // set_text stores, tells watchers and ignores an unchanged text in the store.
  range->set_text("12");
  EXPECT_EQ(range->GetValueText(), "12");
  EXPECT_EQ(CPlug2::GetDatatypeColour(DT_FSAMPLE, false), 0x960000u);
  EXPECT_EQ(CPlug2::GetDatatypeColour(DT_FSAMPLE, true), 0xFF3200u);
  EXPECT_EQ(CPlug2::GetDatatypeColour(DT_BOOL, true), 0u);
}

TEST_F(Plugs, MutedModulesDoNotCountAsActiveWires) {
  ASSERT_TRUE(plug(a, "Audio Out")->Connect(plug(b, "Audio In")));
  EXPECT_EQ(plug(b, "Audio In")->CountActiveLines(), 1);
  a->ToggleMute();
  EXPECT_EQ(plug(b, "Audio In")->CountActiveLines(), 0);
  EXPECT_TRUE(plug(b, "Audio In")->HasOwnValue());
}

TEST_F(Plugs, FollowThroughEndsOnALoopThatMissesItsStart) {
  // Crafted: start -> boundary -> partner -> back to the boundary, never to the start.
  CUG m1(type("IO Mod")), m2(type("IO Mod")), m3(type("IO Mod"));
  auto* start = dynamic_cast<CPlugIO2*>(m1.GetPlugs()[0].get());
  auto* entry = dynamic_cast<CPlugIO2*>(m2.GetPlugs()[0].get());
  auto* partner = dynamic_cast<CPlugIO2*>(m3.GetPlugs()[0].get());
  start->SetLinkDirection(DR_OUT);
  pair_boundary(entry, partner);
  auto w1 = std::make_unique<CLine2>(start, entry);
  auto w2 = std::make_unique<CLine2>(partner, entry);
  EXPECT_EQ(start->FollowThrough(), start);
  start->SendUpstream(start, kUpstreamListRequest);  // terminates
  w2.reset();
  w1.reset();
}

TEST_F(Plugs, AnUpstreamRequestReachesEachOutputOnceThroughLoopsAndFans) {
  // Crafted: a list output and a boundary pair feed one boundary plug, the pair by three wires and
  // round a loop; walked round each time, the request would branch three ways per turn.
  CUG m1(type("IO Mod")), m2(type("IO Mod"));
  auto* entry = dynamic_cast<CPlugIO2*>(m1.GetPlugs()[0].get());
  auto* partner = dynamic_cast<CPlugIO2*>(m2.GetPlugs()[0].get());
  pair_boundary(entry, partner);
  std::vector<std::unique_ptr<CLine2>> wires;
  wires.push_back(std::make_unique<CLine2>(plug(list, "Choice"), entry));
  for (int i = 0; i < 3; ++i) wires.push_back(std::make_unique<CLine2>(partner, entry));
  list->messages.clear();
  entry->SendUpstream(entry, kUpstreamListRequest);
  ASSERT_EQ(list->messages.size(), 1u);
  EXPECT_EQ(list->messages[0].origin, entry);
  wires.clear();
}

TEST_F(Plugs, LinkedBoundaryPairsRoundTripWithNamesDirectionsAndPartners) {
  ASSERT_TRUE(plug(a, "Audio Out")->Connect(box->GetPlugs().back().get()));
  CUG* io = box->io_module;
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide);
    // The container module is written as a plain module record here; its inside as a sibling.
    const auto bytes = store_objects({a, box, io, patch.children.back().get()}, wide);
    auto holder = read_as<RecordHolder>(bytes, 93);
    ASSERT_TRUE(holder);
    auto* box2 = holder->at<CUG>(1);
    auto* io2 = holder->at<CUG>(2);
    ASSERT_TRUE(box2 && io2);
    ASSERT_EQ(box2->GetPlugs().size(), 5u);
    auto* outer = dynamic_cast<CPlugIO2*>(box2->GetPlugs()[3].get());
    auto* inner = dynamic_cast<CPlugIO2*>(io2->GetPlugs()[0].get());
    ASSERT_TRUE(outer && inner);
    EXPECT_EQ(outer->GetPartnerPlug(), inner);
    EXPECT_EQ(inner->GetPartnerPlug(), outer);
    EXPECT_EQ(outer->GetDirection(), DR_IN);
    EXPECT_EQ(inner->GetDirection(), DR_OUT);
    EXPECT_EQ(outer->get_name(), "Audio Out");
    EXPECT_EQ(inner->get_name(), "Audio Out");
    EXPECT_EQ(outer->GetLines().size(), 1u);
    // The unlinked spares stay unlinked.
    EXPECT_EQ(box2->GetPlugs()[4]->GetPartnerPlug(), nullptr);
    EXPECT_EQ(box2->GetPlugs()[4]->GetDirection(), DR_CONTAINER_IO);
  }
}

TEST_F(Plugs, OldBoundaryRecordsCarryTheNameAfterTheLinkDirection) {
  // Version 28: a module in a legacy graphic record (index, link, box); its boundary plug has the plain plug part
  // (no wire list before 36), the link direction, then the name, then the partner.
  Bytes v28;
  v28.new_object("CUG").i32(4).null().rect(0, 0, 20, 20).word(1);
  v28.new_object("CPlugIO2").word(0).text("0").word(1).text("Left").null();
  v28.text("IO").word(0);
  auto module = read_as<CUG>(v28.take(), 28);
  ASSERT_TRUE(module);
  auto* boundary = dynamic_cast<CPlugIO2*>(module->GetPlugs()[0].get());
  ASSERT_TRUE(boundary);
  EXPECT_EQ(boundary->get_name(), "Left");
  EXPECT_EQ(boundary->GetDirection(), DR_OUT);

  // Version 29 on: the name comes with the nameable part, before the link direction.
  Bytes v29;
  v29.new_object("CUG").i32(4).null().rect(0, 0, 20, 20).word(1);
  v29.new_object("CPlugIO2").word(0).text("0").text("Right").word(0).null();
  v29.text("IO").word(0);
  auto newer = read_as<CUG>(v29.take(), 29);
  ASSERT_TRUE(newer);
  EXPECT_EQ(newer->GetPlugs()[0]->get_name(), "Right");
  EXPECT_EQ(newer->GetPlugs()[0]->GetDirection(), DR_IN);

  // A partner reference that names the plug itself links nothing.
  Bytes self;
  self.new_object("CUG").text("BI4").word(1);
  self.new_object("CPlugIO2").word(0).text("").word(0).text("Self").word(0).ref(4);
  self.text("IO").word(0).rect(0, 0, 20, 20);
  auto looped = read_as<CUG>(self.take(), 93);
  ASSERT_TRUE(looped);
  EXPECT_EQ(looped->GetPlugs()[0]->GetPartnerPlug(), nullptr);
}

namespace {

class RecordingDocument : public CRavelcordDocBase {
 public:
  RecordingDocument() : CRavelcordDocBase(nullptr) {}
  void SetModifiedFlag(bool modified) override { modified_count += modified ? 1 : 0; }
  void UpdateAllViews(int hint) override { hints.push_back(hint); }
  int modified_count = 0;
  std::vector<int> hints;
};

class DocumentRoot : public FakeContainer {
 public:
  using FakeContainer::FakeContainer;
  CRavelcordDocBase* GetDocument() override { return &document; }
  RecordingDocument document;
};

}  // namespace

TEST_F(DocModel, EditsMarkTheDocumentModifiedAndDeletionHintsItsViews) {
  DocumentRoot root;
  CUG* a = root.AddModule(type("Osc"));
  CUG* b = root.AddModule(type("Osc"));
  a->FindPlug("Pitch")->SetValueText("1");
  EXPECT_EQ(root.document.modified_count, 1);
  a->FindPlug("Pitch")->SetValueText("1");  // unchanged
  EXPECT_EQ(root.document.modified_count, 1);
  ASSERT_TRUE(a->FindPlug("Audio Out")->Connect(b->FindPlug("Audio In")));
  EXPECT_EQ(root.document.modified_count, 2);
  b->Delete();
  EXPECT_EQ(root.document.hints.size(), 2u);  // the wire and the module
  EXPECT_TRUE(std::all_of(root.document.hints.begin(), root.document.hints.end(),
                          [](int h) { return h == kNotifySubPanelDeleted; }));
  EXPECT_FALSE(root.Holds(b));
}

namespace {

class GoingAwayRecorder : public Notifiable {
 public:
  void OnNotify(Notifier*, int code, intptr_t data) override { calls.emplace_back(code, data); }
  std::vector<std::pair<int, intptr_t>> calls;
};

}  // namespace

TEST_F(Plugs, ARemovedPlugTellsItsWatchersAndItsModuleSaysWhichPlugWent) {
  CPlug2* pitch = plug(a, "Pitch");
  GoingAwayRecorder on_plug, on_module;
  pitch->AddWatcher(&on_plug);
  a->AddWatcher(&on_module);
  a->RemovePlug(pitch);
  EXPECT_EQ(on_plug.calls.front(), std::make_pair(int(kNotifyGoingAway), intptr_t(0)));
  EXPECT_NE(std::find(on_module.calls.begin(), on_module.calls.end(),
                      std::make_pair(int(kNotifyRemoving), reinterpret_cast<intptr_t>(pitch))),
            on_module.calls.end());
  EXPECT_EQ(a->FindPlug("Pitch"), nullptr);
  a->RemoveWatcher(&on_module);
}

}  // namespace plug_test
