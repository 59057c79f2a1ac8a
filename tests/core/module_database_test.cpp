/*
 * Tests the registry of module types: how it is built from a table of rows, how types are found,
 * and how they make document and DSP objects. Acquire builds the one shared registry or adds a
 * holder, and the last release deletes it. A type's plugs are listed only on first request, by
 * making a DSP object and reading its rows. The registry, the installed table and the list of
 * serialisable classes belong to the whole process, so each acquire is matched by a release, and a
 * test that installs its own table puts the old one back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <typeinfo>
#include <vector>

#include "core/cug.h"
#include "core/module_database.h"
#include "engine/adder.h"
#include "platform/classlib/object.h"
#include "registry/startup.h"

namespace module_database_test {

namespace {

// With no other holder, the release after each test deletes the registry, so the next test starts
// from a newly built one.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override { db = module_database::acquire("/tmp/ravelcord.so"); }
  void TearDown() override { module_database::release(); }
  module_database* db = nullptr;
};

TEST_F(Registry, KnowsEveryBuiltInTypeByIdNameAndFlags) {
  ASSERT_EQ(db->type_count(), 115);
  struct Case {
    int32_t id;
    const char* stored_name;
    const char* name;
    const char* category;
    int32_t flags;
  };
  // A sample of the table with its gaps left out. Ids 45 and 49 share one stored name, so a name
  // alone doesn't identify a row.
  const Case cases[] = {
      {0, "Oscillator", "Oscillator", "Waveform", 0x100},
      {2, "ADSR", "ADSR", "Waveform", 0x100},
      {3, "Container", "Container", "", 0x103},
      {4, "IO Mod", "IO Mod", "", 0x106},
      {5, "Slider", "Slider", "Controls", 0x180},
      {9, "Midi to CV", "Midi to CV", "MIDI", 0x120},
      {10, "SAMPLE Adder", "SAMPLE Adder", "Debug", 0x8},
      {27, "Sample Player obsolete", "Sample Player obsolete", "Obsolete", 0x128},
      {33, "Button", "Button", "Controls", 0x188},
      {43, "Group", "Group", "Debug", 0x88},
      {45, "LED Indicator", "LED Indicator", "Debug", 0x8},
      {49, "LED Indicator", "LED Indicator", "Controls", 0x180},
      {50, "8 Stage Env", "8 Stage Env", "Waveform", 0x100},
      {71, "Float Adder", "Float Adder", "Debug", 0x8},
      {86, "Soundfont Player", "Soundfont Player", "MIDI", 0x1a0},
      {87, "Phase Dist Osc", "Phase Dist Osc", "Waveform", 0x100},
      {90, "MIDI Automator", "MIDI Automator", "MIDI", 0x500},
      {96, "Multistage Env", "Multistage Env", "Waveform", 0x180},
      {99, "Voltage To List", "Voltage To List", "Conversion", 0x100},
      {102, "Sub Panel", "Sub Panel", "Controls", 0x80},
      {104, "Denormal Cleaner", "Denormal Cleaner", "Special", 0x100},
      {113, "Plugin", "Plugin", "Debug", 0x100},
      {114, "Soundfont Oscillator", "Soundfont Oscillator", "Waveform", 0x100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Module_Info* type = db->at_index(c.id);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetModuleId(), c.id);
    EXPECT_EQ(type->GetStoredName(), c.stored_name);
    EXPECT_EQ(type->GetName(), c.name);
    EXPECT_EQ(type->GetCategory(), c.category);
    EXPECT_EQ(type->GetFlags(), c.flags);
    EXPECT_EQ(type->GetUniqueId(), "BI" + std::to_string(c.id));
  }
  EXPECT_EQ(db->at_index(114)->GetUniqueId(), "BI114");
  EXPECT_EQ(db->at_index(115), nullptr);
  // A type's id is also its position, which is what lets a found id be passed straight to
  // at_index.
  for (int32_t id = 0; id < db->type_count(); ++id) EXPECT_EQ(db->at_index(id)->GetModuleId(), id);
}

// The marker row sits at index 115, right behind the last type, 114. It ends the table and isn't a
// type itself, so searching for its name fails.
TEST_F(Registry, TheTableEndsWithItsMarkerRow) {
  const module_type_row* table = builtin_module_table();
  EXPECT_STREQ(table[115].name, "***");
  EXPECT_STREQ(table[114].name, "Soundfont Oscillator");
  EXPECT_EQ(db->find_id_by_name("***"), -1);
}

TEST_F(Registry, FindsIdsByStoredNameOnly) {
  const struct {
    const char* name;
    int32_t id;
  } cases[] = {
      {"LED Indicator", 49},  // the later of the two
      {"led indicator", -1},    {"Oscillator", 0},   {"Soundfont Oscillator", 114},
      {"Switch (Many->1)", 39}, {"Oscillator ", -1}, {"", -1},
  };
  // The match is exact, down to case and trailing blanks, and a miss gives -1. The second check
  // ties both lookups together: a failed find_by_name must equal at_index(-1).
  for (const auto& c : cases) {
    EXPECT_EQ(db->find_id_by_name(c.name), c.id) << c.name;
    EXPECT_EQ(db->find_by_name(c.name), db->at_index(c.id)) << c.name;
  }
}

TEST_F(Registry, FindsTypesByIdentifierText) {
  EXPECT_EQ(db->find_by_id_string("BI0")->GetName(), "Oscillator");
  EXPECT_EQ(db->find_by_id_string("BI3")->GetName(), "Container");
  EXPECT_EQ(db->find_by_id_string("BI114"), db->at_index(114));
  // Only the exact form written by GetUniqueId is accepted. "BI03", "BI+3" and "BI-0" would pass a
  // lenient number parser, and 4294967299 is 2 to the power 32 plus 3, which would wrap to id 3 in
  // 32 bits.
  for (const char* absent : {"BI115", "bi3", "BI", "BI-1", "3", "BI03", "BI3 ", "BI+3", "BI-0", "BI4294967299"})
    EXPECT_EQ(db->find_by_id_string(absent), nullptr) << absent;
}

// A created object keeps a pointer to its type in the registry, and an unknown name gives null.
TEST_F(Registry, CreatesDocumentObjectsOfItsTypes) {
  std::unique_ptr<CDocOb> osc = db->create_doc_object(0);
  ASSERT_NE(osc, nullptr);
  EXPECT_EQ(osc->GetModuleType(), db->at_index(0));
  EXPECT_EQ(osc->GetTitle(), "Oscillator");

  std::unique_ptr<CDocOb> vca = db->create_doc_object_by_name("VCA");
  ASSERT_NE(dynamic_cast<CUG*>(vca.get()), nullptr);
  EXPECT_EQ(vca->GetModuleType(), db->at_index(13));
  EXPECT_EQ(db->create_doc_object_by_name("No Such Module"), nullptr);

  // Installed as the document objects' lookup while it lives.
  EXPECT_EQ(get_module_type_lookup(), db);
  // No registry is passed here: the static call finds the type through the installed lookup, so it
  // depends on a live registry.
  std::unique_ptr<CDocOb> adder = CDocOb::CreateByTypeName("Float Adder");
  ASSERT_NE(adder, nullptr);
  EXPECT_EQ(adder->GetTypeFlags(), 0x8);
}

TEST_F(Registry, TypesWithADspClassListItsPlugs) {
  const Module_Info* adder = db->at_index(db->find_id_by_name("Float Adder"));
  std::unique_ptr<ug_base> dsp = adder->CreateDspObject();
  EXPECT_NE(dynamic_cast<ug_adder*>(dsp.get()), nullptr);
  ASSERT_EQ(adder->GetPlugCount(), 2);
  EXPECT_EQ(adder->GetPlug(0)->GetName(), "Out");
  // "In" is the last listed plug, so it keeps its own flags.
  EXPECT_EQ(adder->GetPlug(1)->GetFlags(), IO_MANY_CONNECTIONS);
  // The probe that listed the plugs is gone: no description points into it.
  EXPECT_EQ(adder->GetPlug(0)->GetVariable(), nullptr);
  EXPECT_EQ(adder->GetPlug(0)->GetBufferMember(), nullptr);

  // Types without a DSP class have no rows to read, hence no plugs, but a document object can
  // still be made from them.
  for (const char* name : {"Panel Group", "Line", "Group", "Tabbed Box", "Sub Panel"}) {
    const Module_Info* type = db->find_by_name(name);
    EXPECT_EQ(type->CreateDspObject(), nullptr) << name;
    EXPECT_EQ(type->GetPlugCount(), 0) << name;
    EXPECT_NE(db->create_doc_object_by_name(name), nullptr) << name;
  }
}

// Each row stands for one case of the polyphony rule: a plain audio input, one that forbids
// polyphony, an input that isn't audio, an output, and an audio input in last place.
class probe_dsp : public ug_base {
 public:
  ug_base* new_instance() override { return new probe_dsp; }
  void list_interface(std::vector<InterfaceObject>& rows) override {
    rows.push_back(plug_row("Audio").in().audio().value("0"));
    rows.push_back(plug_row("Mono").in().audio().value("0").flags(IO_NEVER_POLYPHONIC));
    rows.push_back(plug_row("Pitch").in().real().value("0"));
    rows.push_back(plug_row("Out").out().audio().value("0"));
    rows.push_back(plug_row("Last").in().audio().value("0"));
  }
};
// The row holds a plain creator function that returns a new object; CreateDspObject passes it on
// in a unique_ptr, so the caller owns it.
ug_base* make_probe() { return new probe_dsp; }

// Only "Audio" gains the flag. "Mono" keeps the flag it declared, "Pitch" isn't audio, "Out" isn't
// an input, and "Last" would qualify but for being the final plug.
TEST(ModuleInfo, AudioInputsButTheLastBecomePolyphonyInputs) {
  Module_Info type(module_type_row{"Probe", "", 0, 0, nullptr, make_probe, 0x100, ""}, 7);
  ASSERT_EQ(type.GetPlugCount(), 5);
  EXPECT_EQ(type.GetPlug(0)->GetFlags(), IO_POLYPHONIC_INPUT);
  EXPECT_EQ(type.GetPlug(1)->GetFlags(), IO_NEVER_POLYPHONIC);
  EXPECT_EQ(type.GetPlug(2)->GetFlags(), 0);
  EXPECT_EQ(type.GetPlug(3)->GetFlags(), 0);
  EXPECT_EQ(type.GetPlug(4)->GetFlags(), 0);
  EXPECT_EQ(type.GetUniqueId(), "BI7");
  EXPECT_EQ(type.CreateDocObject(), nullptr);  // no creator
}

// The result is the index of the first row whose declared number differs from its plug's position,
// or -1. Rows without a number are never wrong themselves, but they push later ones along: with
// "Inserted" in between, "Output" declares 1 and lands at 2.
TEST(PlugRows, DeclaredNumbersMustBeTheirPlugsPositions) {
  // The chained calls work on a temporary that ends with the statement, so its content is moved
  // into a named row that the cases below can copy.
  const plug_row signal = std::move(plug_row(0, "Signal").in().audio());
  const plug_row spare = std::move(plug_row("Spare").in().audio().flags(IO_TEMPLATE | IO_AUTODUPLICATE));
  const plug_row unnumbered = std::move(plug_row("Inserted").in().audio());
  const struct {
    std::vector<InterfaceObject> rows;
    int32_t misnumbered;
  } cases[] = {
      {{signal, plug_row(1, "Output").out().audio()}, -1},
      {{unnumbered, plug_row(1, "Output").out().audio()}, -1},
      {{signal, unnumbered, plug_row(1, "Output").out().audio()}, 2},
      {{plug_row(1, "Output").out().audio(), signal}, 0},
      {{signal, plug_row(1, "Output").out().audio(), spare}, -1},
      // At its own position, but the template row before it makes no plug.
      {{signal, spare, plug_row(2, "Output").out().audio()}, 2},
  };
  // The index counts rows, not plugs. In the last case "Output" would be plug 1, since the
  // template row makes none, yet the answer is its row, 2.
  for (const auto& c : cases) EXPECT_EQ(find_misnumbered_row(c.rows), c.misnumbered);
}

// A row slipped in front of a numbered one.
class misnumbered_dsp : public ug_base {
 public:
  ug_base* new_instance() override { return new misnumbered_dsp; }
  // "Output" declares 1 but becomes plug 2, because the unnumbered row takes position 1.
  void list_interface(std::vector<InterfaceObject>& rows) override {
    rows.push_back(plug_row(0, "Signal").in().audio().value("0"));
    rows.push_back(plug_row("Inserted").in().audio().value("0"));
    rows.push_back(plug_row(1, "Output").out().audio());
  }
};
ug_base* make_misnumbered() { return new misnumbered_dsp; }

// The wrong number costs the type its DSP object only; the plug list is kept in full.
TEST(ModuleInfo, TypeWhoseRowsBreakTheirPlugNumbersMakesNoDspObject) {
  Module_Info type(module_type_row{"Misnumbered", "", 0, 0, nullptr, make_misnumbered, 0x100, ""}, 3);
  EXPECT_EQ(type.CreateDspObject(), nullptr);
  EXPECT_EQ(type.GetPlugCount(), 3);  // a patch holding one still reads its plugs
}

// Counts the calls of both creators below, whether made to list plugs or to give out an object. It
// is atomic because the first request may come from any of several threads.
std::atomic<int> probes_made{0};
ug_base* make_counted_probe() {
  ++probes_made;
  return new probe_dsp;
}
ug_base* make_counted_misnumbered() {
  ++probes_made;
  return new misnumbered_dsp;
}

// The registry lists a type's plugs when first asked, once, whoever asks first and from whatever
// thread; a misnumbered type loses its DSP object then, as it would have at init.
TEST(ModuleDatabase, ListsATypesPlugsOnceWhenFirstAskedFromAnyThread) {
  const module_type_row table[] = {
      {"Counted", "", 0, 0, nullptr, make_counted_probe, 0x100, ""},
      {"Misnumbered", "", 0, 0, nullptr, make_counted_misnumbered, 0x100, ""},
      {"***", "", 0, 0, nullptr, nullptr, 0, ""},
  };
  const module_type_row* installed = builtin_module_table();
  // The table has to be installed before acquire, which builds the registry from it. The rows are
  // local to this test, so the registry is released and the old table put back before they go out
  // of scope.
  install_builtin_module_table(table);
  probes_made = 0;
  module_database* db = module_database::acquire("/tmp/a.so");
  EXPECT_EQ(probes_made.load(), 0) << "probed at init";

  const Module_Info* counted = db->at_index(0);
  std::vector<std::thread> askers;
  // Every thread writes only its own element, so the vector needs no lock, and it is read after
  // all have joined. The start value -1 would show a thread that never stored its answer.
  std::vector<int32_t> counts(8, -1);
  for (size_t i = 0; i < counts.size(); ++i) askers.emplace_back([&, i] { counts[i] = counted->GetPlugCount(); });
  for (std::thread& t : askers) t.join();
  for (int32_t c : counts) EXPECT_EQ(c, 5);
  // Eight threads may all ask first, but one probe has to serve them all.
  EXPECT_EQ(probes_made.load(), 1);
  EXPECT_EQ(counted->GetPlug(0)->GetFlags(), IO_POLYPHONIC_INPUT);
  EXPECT_NE(counted->CreateDspObject(), nullptr);
  // Making an object for use calls the creator once more, so the count goes from 1 to 2; the probe
  // used for listing isn't handed out.
  EXPECT_EQ(probes_made.load(), 2);

  const Module_Info* misnumbered = db->at_index(1);
  // Listing has to come before the decision to create, since only the rows show the wrong number.
  // That single probe takes the count to 3.
  EXPECT_EQ(misnumbered->CreateDspObject(), nullptr);  // its first ask lists it: one probe, no object
  EXPECT_EQ(probes_made.load(), 3);
  EXPECT_EQ(misnumbered->GetPlugCount(), 3);

  module_database::release();
  install_builtin_module_table(installed);
}

// The row carries non-zero string ids that lead to no text. The name and category then read empty
// instead of falling back on the row's own texts, which GetStoredName still gives.
TEST(ModuleInfo, UnknownStringIdReadsEmpty) {
  Module_Info type(module_type_row{"Stored", "Cat", 1, 2, nullptr, nullptr, 0, ""}, 0);
  EXPECT_EQ(type.GetName(), "");
  EXPECT_EQ(type.GetCategory(), "");
  EXPECT_EQ(type.GetStoredName(), "Stored");
}

TEST(ModuleDatabase, IsBuiltOnceAndDeletedByTheLastRelease) {
  // The test counts holders from zero, so it stops here if an earlier holder is still in place.
  ASSERT_EQ(module_database::instance(), nullptr);
  module_database* first = module_database::acquire("/tmp/a.so");
  const Module_Info* osc = first->at_index(0);
  module_database* second = module_database::acquire("/tmp/b.so");
  EXPECT_EQ(second, first);
  EXPECT_EQ(second->at_index(0), osc);
  EXPECT_EQ(second->type_count(), 115);
  // The second path is ignored, because the registry was already built with the first one.
  EXPECT_EQ(second->library_path(), "/tmp/a.so");
  module_database::release();
  EXPECT_EQ(module_database::instance(), first);
  module_database::release();
  EXPECT_EQ(module_database::instance(), nullptr);
  // The document objects' lookup is withdrawn along with the registry, so it can't point to a
  // deleted object.
  EXPECT_EQ(get_module_type_lookup(), nullptr);
  module_database::release();  // an extra release is harmless
  EXPECT_EQ(module_database::instance(), nullptr);
}

TEST(ModuleDatabase, InstancesOnSeveralThreadsShareOneRegistry) {
  // This reference is held throughout, so the count can't reach zero while the threads acquire and
  // release 400 times between them. Without it the registry could be rebuilt at another address,
  // and the comparison below would mean nothing.
  module_database* held = module_database::acquire("/tmp/a.so");
  std::vector<std::thread> threads;
  std::vector<module_database*> seen(8);
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] {
      for (int n = 0; n < 50; ++n) {
        seen[i] = module_database::acquire("/tmp/a.so");
        module_database::release();
      }
    });
  for (auto& t : threads) t.join();
  for (module_database* s : seen) EXPECT_EQ(s, held);
  module_database::release();
  // One release is enough to delete the registry only if no thread's acquire or release was lost
  // in the count.
  EXPECT_EQ(module_database::instance(), nullptr);
}

TEST(Startup, RegistersTheSerialisableClasses) {
  register_serialisable_classes();
  for (const char* name :
       {"CDocOb", "CUG", "CPlug2", "CPlugNameable", "CPlugIO2", "CLine2", "CLine", "imbedded_file"})
    EXPECT_NE(CRuntimeClass::FromName(name), nullptr) << name;
  EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
}

// A row names its document class once, and installing the table makes the patch reader know it:
// a new control type needs no second list of classes.
TEST(Startup, InstallingATableRegistersTheDocumentClassOfEachRow) {
  // Static, because the class list goes on pointing to this object after the test has returned.
  static const CRuntimeClass planted{"Ctl_PlantedControl", 1, false, nullptr};
  const module_type_row table[] = {
      {"Planted Control", "Controls", 0, 0, document_type{CUG::CreateInstance, &planted}, nullptr, 0, ""},
      {"Plain Module", "", 0, 0, CUG::CreateInstance, nullptr, 0, ""},
      {"***", "", 0, 0, nullptr, nullptr, 0, ""},
  };
  const module_type_row* installed = builtin_module_table();
  // Checked beforehand, so that finding the class afterwards can only be due to installing the
  // table.
  ASSERT_EQ(CRuntimeClass::FromName("Ctl_PlantedControl"), nullptr);
  install_builtin_module_table(table);
  EXPECT_EQ(CRuntimeClass::FromName("Ctl_PlantedControl"), &planted);
  install_builtin_module_table(installed);

  register_serialisable_classes();
  // Walks the application's own table up to its marker row. Wrapping the name in a string compares
  // the letters, not the pointers.
  for (const module_type_row* row = registry_module_table(); std::string(row->name) != "***"; ++row) {
    SCOPED_TRACE(row->name);
    ASSERT_NE(row->document.stored_class, nullptr);
    // The lookup must return the very object the row points to, so a second class object
    // registered under the same name would fail here.
    EXPECT_EQ(CRuntimeClass::FromName(row->document.stored_class->m_lpszClassName), row->document.stored_class);
  }
}

}  // namespace

}  // namespace module_database_test
