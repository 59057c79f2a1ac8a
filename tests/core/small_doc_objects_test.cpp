/*
 * Exercises the document classes CSwitch, CMidiAutomator and CLED, mostly against a small
 * hand-made type table; the first test alone opens the real module registry. The fixture installs
 * that table as the module lookup, and its tests build modules from it into one root container,
 * then wire, rename, mute, upgrade or store them. A probe list control records what the switch
 * sends out through its Choice plug, and a stub DSP module shows how the automator's output module
 * is joined to the engine twin. The lookup points into the fixture, so it is set before a test
 * body runs and cleared before the table dies.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/led_doc.h"
#include "core/midi_automator_doc.h"
#include "core/module_database.h"
#include "core/switch_doc.h"
#include "registry/startup.h"
#include "tests/core/doc_model_fixture.h"
#include "tests/engine/test_modules.h"

namespace small_doc_objects_test {

using doc_test::Bytes;
using doc_test::read_as;
using doc_test::Row;

namespace {

// Stands in for the automator's output module: its "MIDI Out" is not its first plug.
class AutomatorOutputStub : public ug_base {
 public:
  static ug_base* create_instance() { return new AutomatorOutputStub; }
  ug_base* new_instance() override { return create_instance(); }
  // The order of the rows fixes the plug numbers: "MIDI Out" comes second, so the takeover test
  // expects the twin's proxy to be get_plug(1). Swapping the rows would break that test.
  void list_interface(std::vector<InterfaceObject>& rows) override {
    rows.push_back(plug_row("MIDI In").in().midi(&in).value("0"));
    rows.push_back(plug_row("MIDI Out").out().midi(&out).value("0"));
  }
  // The rows above bind these members by address, which lets a test follow a proxy chain down to
  // &output->out.
  midi_input in;
  midi_output out;
};

// A test type with the creator and factory of its own document and DSP classes.
class DocType : public doc_test::FakeType {
 public:
  // FakeType takes just the name, id, flags and rows, so the creator, factory and category are
  // filled in afterwards in the body.
  DocType(const std::string& name, const std::string& group, int32_t id, int32_t flags, doc_creator creator,
          dsp_factory factory, const std::vector<Row>& rows)
      : FakeType(name, id, flags, rows) {
    creator_ = creator;
    factory_ = factory;
    category_ = group;
  }
};

// The module types these document classes meet, with their own creators. Names are searched from
// the last type down, as the module registry does.
class SmallTypes : public module_type_lookup {
 public:
  // The order of these calls matters. Two types are named "LED Indicator", and the search runs
  // from the back, so the one in "Controls" has to be added after the one in "Debug" for a lookup
  // by name to find it.
  SmallTypes() {
    const std::vector<Row> led_rows = {{"Signal", DR_IN, DT_FSAMPLE, "0"},
                                       {"Colour", DR_IN, DT_ENUM, "0", "Red,Green"}};
    add("Osc", "", 0x100, CUG::CreateInstance, nullptr,
        {{"Audio In", DR_IN, DT_FSAMPLE, "0"}, {"Audio Out", DR_OUT, DT_FSAMPLE}});
    add("List Entry", "Controls", 0x180, CUG::CreateInstance, nullptr,
        {{"Choice", DR_OUT, DT_ENUM, "0", "", kPlugSettableOutput}});
    // The tests address these plugs by position: Choice is 0, Out is 1 and the spare In is 2.
    // Wiring the spare makes a new one appear at 3.
    add("Switch (Many->1)", "Flow Control", 0x100, CSwitch::CreateInstance, nullptr,
        {{"Choice", DR_IN, DT_ENUM, "0", "A,B"},
         {"Out", DR_OUT, DT_FSAMPLE},
         {"In", DR_IN, DT_FSAMPLE, "0", "", doc_test::kSpareFlags}});
    add("LED Indicator", "Debug", 0x8, CLED::CreateInstance, nullptr, led_rows);
    add("MIDI Automator", "MIDI", 0x500, CMidiAutomator::CreateInstance, nullptr,
        {{"MIDI In", DR_IN, DT_MIDI, "0"}, {"MIDI Out", DR_OUT, DT_MIDI, "0"}});
    // Has the same rows as the "Debug" type, so a wire or value on Signal or Colour finds a plug
    // of the same name after the upgrade.
    add("LED Indicator", "Controls", 0x180, CUG::CreateInstance, nullptr, led_rows);
  }
  // Kept out of the constructor so that a test can also run without an output type, or with one
  // whose factory is null.
  void add_output_type(dsp_factory factory) {
    add(CMidiAutomator::kOutputTypeName, "Debug", 0x8, CUG::CreateInstance, factory, {});
  }

  const Module_Info* at_index(int32_t index) const override {
    return index >= 0 && index < static_cast<int32_t>(types_.size()) ? types_[index].get() : nullptr;
  }
  const Module_Info* find_by_id_string(const std::string& id) const override {
    return find_last([&](const Module_Info& t) { return t.GetUniqueId() == id; });
  }
  const Module_Info* find_by_name(const std::string& name) const override {
    return find_last([&](const Module_Info& t) { return t.GetName() == name; });
  }
  std::unique_ptr<CDocOb> create_doc_object_by_name(const std::string& name) const override {
    const Module_Info* t = find_by_name(name);
    return t ? t->CreateDocObject() : nullptr;
  }
  // Tells types of the same name apart by their category, which find_by_name cannot do.
  const Module_Info* type(const std::string& name, const std::string& group) const {
    return find_last([&](const Module_Info& t) { return t.GetName() == name && t.GetCategory() == group; });
  }

 private:
  template <class Match>
  const Module_Info* find_last(Match match) const {
    // Walks backwards, so a type added later hides an earlier one that matches too.
    for (auto it = types_.rbegin(); it != types_.rend(); ++it)
      if (match(**it)) return it->get();
    return nullptr;
  }
  void add(const std::string& name, const std::string& group, int32_t flags, doc_creator creator,
           dsp_factory factory, const std::vector<Row>& rows) {
    // The id is the table's size before the push, so the first type gets 0 and an id equals the
    // index that at_index takes.
    types_.push_back(std::make_unique<DocType>(name, group, static_cast<int32_t>(types_.size()), flags, creator,
                                               factory, rows));
  }
  // Held through pointers so that a Module_Info keeps its address when add_output_type grows the
  // vector after modules have been made from it.
  std::vector<std::unique_ptr<DocType>> types_;
};

// A list control: records each request that reaches its output, with the list the switch then
// offers.
class ListProbe : public CUG {
 public:
  using CUG::CUG;
  // Writes the code, a colon and the list that the origin's owner offers at that moment, such as
  // "27:Lead". Without an origin or an owner the part after the colon is empty.
  void OnPlugMessage(CPlug2* output, CPlug2* origin, int code) override {
    CUG* asking = origin ? origin->GetOwner() : nullptr;
    requests.push_back(std::to_string(code) + ":" + (asking ? asking->GetPlugListSpec(origin, "") : ""));
  }
  std::vector<std::string> requests;
};

class SmallDocObjects : public ::testing::Test {
 protected:
  // Runs before the test body, so the classes are registered and the lookup is in place when
  // modules are made or records read.
  void SetUp() override {
    register_serialisable_classes();
    set_module_type_lookup(&types);
  }
  void TearDown() override { set_module_type_lookup(nullptr); }

  // Makes a module from its type's own creator and hands it to root, which owns it; the caller
  // gets a plain pointer. The result is null when the object made is not a T. The name must be in
  // the table, and a group is needed to reach a type hidden by a later one of the same name.
  template <class T = CUG>
  T* add(const std::string& name, const std::string& group = "") {
    const Module_Info* t = group.empty() ? types.find_by_name(name) : types.type(name, group);
    return dynamic_cast<T*>(root.AddChild(t->CreateDocObject()));
  }
  static CPlug2* plug(const CUG* m, size_t i) { return m->GetPlugs().at(i).get(); }

  // Declared before root so that it is destroyed after it: the modules in root refer to these
  // types.
  SmallTypes types;
  CContainer root{nullptr};
};

}  // namespace

// Uses the real registry, so it needs no fixture. The temporary that holds a created object lives
// until the end of its statement, so each object is gone before the registry is released.
TEST(SmallDocObjectTypes, TheRegistryMakesEachTypeWithItsOwnDocumentClass) {
  module_database* db = module_database::acquire("/tmp/ravelcord.so");
  EXPECT_NE(dynamic_cast<CSwitch*>(db->create_doc_object_by_name("Switch (1->Many)").get()), nullptr);
  EXPECT_NE(dynamic_cast<CSwitch*>(db->create_doc_object_by_name("Switch (Many->1)").get()), nullptr);
  EXPECT_NE(dynamic_cast<CMidiAutomator*>(db->create_doc_object_by_name("MIDI Automator").get()), nullptr);
  EXPECT_NE(dynamic_cast<CLED*>(db->create_doc_object(45).get()), nullptr);
  // The name finds the panel control, which is no CLED.
  EXPECT_EQ(dynamic_cast<CLED*>(db->create_doc_object_by_name("LED Indicator").get()), nullptr);
  module_database::release();
}

// The list depends on the wires, not on the names: In2 has a name but no wire and stays out, while
// In1 and In3 appear in plug order.
TEST_F(SmallDocObjects, SwitchOffersTheNamesOfItsWiredRoutedPlugs) {
  auto* sw = add<CSwitch>("Switch (Many->1)");
  CUG* a = add("Osc");
  CUG* b = add("Osc");
  ASSERT_NE(sw, nullptr);
  EXPECT_EQ(sw->FindPlug("Choice")->get_list_spec(), "<none>");

  ASSERT_TRUE(a->FindPlug("Audio Out")->Connect(plug(sw, 2)));
  plug(sw, 2)->SetName("In1");
  plug(sw, 3)->SetName("In2");  // the spare, left unwired
  CPlug2* third = sw->AddPlug(2, sw->GetPlugRow(2));
  ASSERT_TRUE(b->FindPlug("Audio Out")->Connect(third));
  third->SetName("In3");
  // Choice, Out, In1, In2 and In3 make five; the sixth is a plug that the test has not named.
  ASSERT_EQ(sw->GetPlugs().size(), 6u);

  // Whichever plug asks, whatever list text it brings.
  EXPECT_EQ(sw->GetPlugListSpec(plug(sw, 1), "A,B"), "In1,In3");
  EXPECT_EQ(sw->GetPlugListSpec(nullptr, ""), "In1,In3");
  EXPECT_EQ(sw->FindPlug("Choice")->get_list_spec(), "In1,In3");

  a->FindPlug("Audio Out")->DisconnectAll();
  b->FindPlug("Audio Out")->DisconnectAll();
  EXPECT_EQ(sw->GetPlugListSpec(nullptr, ""), "<none>");
}

TEST_F(SmallDocObjects, SwitchAsksTheListControlOnItsChoiceForTheNewList) {
  auto* sw = add<CSwitch>("Switch (Many->1)");
  // Built directly, because the creator of "List Entry" would make a plain CUG that records
  // nothing.
  auto* list =
      dynamic_cast<ListProbe*>(root.AddChild(std::make_unique<ListProbe>(types.find_by_name("List Entry"))));
  CUG* osc = add("Osc");
  ASSERT_TRUE(list->FindPlug("Choice")->Connect(sw->FindPlug("Choice")));
  // Drops whatever the wiring of Choice sent, so that the exact comparison below sees the effect
  // of one new wire.
  list->requests.clear();

  // A wire on the spare names it after the far plug: one choice more.
  ASSERT_TRUE(osc->FindPlug("Audio Out")->Connect(plug(sw, 2)));
  EXPECT_EQ(list->requests, (std::vector<std::string>{"27:Audio Out"}));
  plug(sw, 2)->SetName("Lead");
  EXPECT_EQ(list->requests.back(), "27:Lead");

  // The wire goes, its plug goes with it.
  list->requests.clear();
  osc->FindPlug("Audio Out")->DisconnectAll();
  // A single request is expected, and by the time it arrives the list must already lack the lost
  // plug.
  EXPECT_EQ(list->requests, (std::vector<std::string>{"27:<none>"}));
}

TEST_F(SmallDocObjects, MutedAutomatorMakesNoTwinAndNoOutputModule) {
  // The output type is present here, so the null results come from the mute and not from a missing
  // type.
  types.add_output_type(AutomatorOutputStub::create_instance);
  auto* automator = add<CMidiAutomator>("MIDI Automator");
  ASSERT_NE(automator, nullptr);
  automator->ToggleMute();
  EXPECT_EQ(automator->CreateDspUnit(), nullptr);
  EXPECT_EQ(automator->GetOutputObject(), nullptr);
}

// Traces the links between the document module, the output module and the twin: the output module
// points back to the document module, takes its master from the twin, and becomes the target of
// the twin's "MIDI Out".
TEST_F(SmallDocObjects, AutomatorOutputModuleTakesOverTheTwinsMidiOut) {
  types.add_output_type(AutomatorOutputStub::create_instance);
  auto* automator = add<CMidiAutomator>("MIDI Automator");
  TestMaster master;
  auto twin = make_module<TestSource>(master);

  // The engine owns what is made.
  std::unique_ptr<ug_base> made(automator->CreateOutputObject(twin.get()));
  auto* output = dynamic_cast<AutomatorOutputStub*>(made.get());
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(automator->GetOutputObject(), output);
  EXPECT_EQ(output->document_module, automator);
  EXPECT_EQ(output->GetMaster(), &master);
  ASSERT_EQ(output->plug_count(), 2);
  EXPECT_EQ(twin->find_plug_by_name("MIDI Out")->proxy, output->get_plug(1));
  EXPECT_EQ(twin->find_plug_by_name("MIDI Out")->resolve_proxy()->variable, &output->out);

  // Once the engine is gone the document forgets it.
  automator->ClearDspUnit();
  EXPECT_EQ(automator->GetOutputObject(), nullptr);

  // The document module going first leaves the output module no link to follow.
  std::unique_ptr<ug_base> again(automator->CreateOutputObject(twin.get()));
  automator->Delete();
  EXPECT_EQ(again->document_module, nullptr);
}

// With no module to take over, the twin's "MIDI Out" must keep a null proxy.
TEST_F(SmallDocObjects, AutomatorWithoutAnOutputTypeKeepsItsTwinAlone) {
  auto* automator = add<CMidiAutomator>("MIDI Automator");
  TestMaster master;
  auto twin = make_module<TestSource>(master);
  EXPECT_EQ(automator->CreateOutputObject(twin.get()), nullptr);
  EXPECT_EQ(twin->find_plug_by_name("MIDI Out")->proxy, nullptr);
  // A type without a DSP side makes nothing either.
  types.add_output_type(nullptr);
  EXPECT_EQ(automator->CreateOutputObject(twin.get()), nullptr);
  EXPECT_EQ(automator->GetOutputObject(), nullptr);
}

// Gives the old LED a wire, a value, a place, a title and a mute, so that a property lost in the
// replacement shows up as a failed check.
TEST_F(SmallDocObjects, OldLedIsReplacedByThePanelLedWithItsWiresValuesPlaceAndTitle) {
  CUG* osc = add("Osc");
  auto* old = add<CLED>("LED Indicator", "Debug");
  ASSERT_NE(old, nullptr);
  ASSERT_TRUE(osc->FindPlug("Audio Out")->Connect(old->FindPlug("Signal")));
  old->FindPlug("Colour")->SetValueText("1");
  old->SetRect(kViewStructure, {40, 50, 80, 70});
  old->SetTitle("Clip");
  old->ToggleMute();

  // Replaces the module within root, so old is not used after this call; the new one is searched
  // for among the children by its type.
  root.UpgradeFromVersion(92);

  CUG* led = nullptr;
  for (const auto& child : root.GetChildren()) {
    EXPECT_EQ(dynamic_cast<CLED*>(child.get()), nullptr);
    auto* m = dynamic_cast<CUG*>(child.get());
    if (m && m->GetModuleType() == types.type("LED Indicator", "Controls")) led = m;
  }
  ASSERT_NE(led, nullptr);
  EXPECT_TRUE(led->FindPlug("Signal")->IsConnectedTo(osc->FindPlug("Audio Out")));
  // One line and not two: the wire has moved to the new LED and left no copy behind.
  EXPECT_EQ(osc->FindPlug("Audio Out")->GetLines().size(), 1u);
  EXPECT_EQ(led->FindPlug("Colour")->GetValueText(), "1");
  EXPECT_EQ(led->GetRect(kViewStructure), (doc_rect{40, 50, 80, 70}));
  EXPECT_EQ(led->GetTitle(), "Clip");
  EXPECT_TRUE(led->IsMuted());
}

TEST_F(SmallDocObjects, RecordsWriteAndReadBackTheSameObject) {
  // An old LED: the module record, then the rectangle of the old record.
  Bytes b;
  // Built by hand in the order the reader expects. The word 1 after the title reads back as muted,
  // the first rectangle as the structure view's place and the second as the old rectangle.
  b.new_object("CLED").text(types.type("LED Indicator", "Debug")->GetUniqueId()).word(0);
  b.text("Clip").word(1).rect(1, 2, 3, 4).rect(5, 6, 7, 8);
  const std::vector<uint8_t> led_record = b.take();
  std::unique_ptr<CLED> led = read_as<CLED>(led_record, CDocOb::kCurrentFileVersion);
  ASSERT_NE(led, nullptr);
  EXPECT_EQ(led->GetOldRect(), (doc_rect{5, 6, 7, 8}));
  EXPECT_EQ(led->GetRect(kViewStructure), (doc_rect{1, 2, 3, 4}));
  EXPECT_TRUE(led->IsMuted());
  // Storing must give back the same bytes, so a change in the order or width of a field fails
  // here.
  EXPECT_EQ(classlib::store_object(led.get()), led_record);

  // The switch and the automator write the module record only.
  for (const char* name : {"Switch (Many->1)", "MIDI Automator"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<CDocOb> made = types.find_by_name(name)->CreateDocObject();
    made->SetTitle("Mine");
    const std::vector<uint8_t> record = classlib::store_object(made.get());
    // Read through the base type, so the comparison of runtime classes below is what shows that
    // the derived class came back.
    std::unique_ptr<CUG> read = read_as<CUG>(record, CDocOb::kCurrentFileVersion);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetRuntimeClass(), made->GetRuntimeClass());
    EXPECT_EQ(read->GetTitle(), "Mine");
    EXPECT_EQ(classlib::store_object(read.get()), record);
  }
}

}  // namespace small_doc_objects_test
