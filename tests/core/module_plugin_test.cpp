// Module plug-in types and their DSP objects: what the registry takes from a library, and how a
// DSP object lists a plug-in's pins and answers its text calls.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/module_database.h"
#include "hosting/module_info_plugin.h"
#include "hosting/ug_plugin.h"
#include "platform/os/message_service.h"
#include "registry/startup.h"

namespace module_plugin_test {

namespace fs = std::filesystem;

namespace {

class ModulePluginTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    register_serialisable_classes();
    os::clear_recorded_messages();
    ASSERT_EQ(module_database::instance(), nullptr);
    db = module_database::acquire((fs::temp_directory_path() / "Types.so").string());
  }
  void TearDown() override { module_database::release(); }

  const Module_Info* last() const { return db->last_type(); }

  module_database* db = nullptr;
};

TEST_F(ModulePluginTypes, ALibraryBecomesATypeNamedByItsInfoRecordOrItsNameAndIdOpcodes) {
  struct library_case {
    const char* path;
    const char* file;
    const char* name;
    const char* id;
    const char* help;
  };
  const library_case cases[] = {
      {RV_TEST_RVP_PATH, "RvGain.rvp", "RV Gain", "RVGain1", "Scales its input; controller 7 sets the gain."},
      // Without an id in the info record the help text is the id.
      {RV_TEST_RVP_OLD_PATH, "RvGainOld.rvp", "RV Gain Old", "RVGainOld", "RVGainOld"},
  };
  for (const library_case& c : cases) {
    SCOPED_TRACE(c.file);
    const int32_t next_id = db->type_count();
    db->register_file("Modules", c.file, c.path);
    ASSERT_EQ(db->type_count(), next_id + 1);
    EXPECT_EQ(last()->GetModuleId(), next_id);
    EXPECT_EQ(last()->GetStoredName(), c.name);
    EXPECT_EQ(last()->GetUniqueId(), c.id);
    EXPECT_EQ(last()->GetHelp(), c.help);
    EXPECT_EQ(last()->GetCategory(), "Modules");
    EXPECT_EQ(db->find_by_id_string(c.id), last());
    ASSERT_EQ(last()->GetPlugCount(), 5);
    EXPECT_EQ(last()->GetPlug(0)->GetName(), "Signal In");
    EXPECT_EQ(last()->GetPlug(1)->GetDirection(), DR_OUT);
    EXPECT_EQ(last()->GetPlug(3)->GetDatatype(), DT_MIDI);
    EXPECT_EQ(last()->GetPlug(4)->GetDatatype(), DT_TEXT);
    // Each DSP object has a descriptor of its own.
    auto a = last()->CreateDspObject();
    auto b = last()->CreateDspObject();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(static_cast<ug_plugin*>(a.get())->descriptor(), static_cast<ug_plugin*>(b.get())->descriptor());
    // Neither was opened, nor was the one the type was read from: each is closed as it goes.
    a.reset();
    b.reset();
    void* library = dlopen(c.path, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto unclosed = reinterpret_cast<int32_t (*)()>(dlsym(library, "rvp_gain_unclosed"));
    ASSERT_NE(unclosed, nullptr);
    EXPECT_EQ(unclosed(), 0);
    dlclose(library);
  }
  // The same library met again (another patch, another instance) is one type.
  db->register_file("", "RvGain.rvp", RV_TEST_RVP_PATH);
  EXPECT_EQ(db->type_count(), 117);
  EXPECT_TRUE(os::recorded_messages().empty());
}

TEST_F(ModulePluginTypes, AFileThatIsNoSharedObjectForThisMachineMakesNoTypeAndIsReported) {
  const fs::path windows = fs::temp_directory_path() / "rv_windows_module.rvp";
  std::ofstream(windows, std::ios::binary) << "MZ\x90";
  db->register_file("", "rv_windows_module.rvp", windows.string());
  fs::remove(windows);
  EXPECT_EQ(db->type_count(), 115);
  ASSERT_EQ(os::recorded_messages().size(), 1u);
  EXPECT_EQ(os::recorded_messages()[0],
            "Can't load RV Plugin(not a shared library for this machine). (" + windows.string() + ").");
}

// A plug-in of the test itself, handed to the DSP object as its descriptor.
struct fake_plugin {
  rvp::descriptor d{};
  std::vector<rvp::pin_record> pins;
  const char* text = nullptr;  // the text pin's variable
  float* buffer = nullptr;
};

intptr_t fake_dispatcher(rvp::descriptor* d, int32_t opcode, int32_t index, intptr_t, void* ptr, float) {
  auto& p = *reinterpret_cast<fake_plugin*>(d);
  if (opcode != rvp::kPinInfo || index < 0 || index >= static_cast<int32_t>(p.pins.size())) return 0;
  *static_cast<rvp::pin_record*>(ptr) = p.pins[static_cast<size_t>(index)];
  return 1;
}

std::vector<InterfaceObject> listed(fake_plugin& p, ug_plugin& object) {
  p.d.magic = rvp::kMagic;
  p.d.dispatcher = fake_dispatcher;
  object.set_descriptor(&p.d);
  std::vector<InterfaceObject> rows;
  object.list_interface(rows);
  return rows;
}

TEST(ModulePluginObject, AudioPinsArePolyphonicUnlessTheySayNeverAndNoPinsMeanNoRows) {
  fake_plugin p;
  p.pins = {{&p.buffer, DR_IN, DT_FSAMPLE, "Poly", "0", "", 0},
            {&p.buffer, DR_IN, DT_FSAMPLE, "Mono", "0", "", IO_NEVER_POLYPHONIC}};
  ug_plugin object;
  const std::vector<InterfaceObject> rows = listed(p, object);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].GetFlags(), IO_POLYPHONIC_INPUT);
  EXPECT_EQ(rows[0].GetBufferMember(), &p.buffer);
  EXPECT_EQ(rows[1].GetFlags(), IO_NEVER_POLYPHONIC);

  fake_plugin none;
  ug_plugin empty;
  EXPECT_TRUE(listed(none, empty).empty());
  // Without a descriptor (the stand-in "Plugin") nothing is listed either.
  ug_plugin unbound;
  std::vector<InterfaceObject> unbound_rows;
  unbound.list_interface(unbound_rows);
  EXPECT_TRUE(unbound_rows.empty());
}

TEST(ModulePluginObject, ATextSetByThePluginReachesItAsACopyOfAtMost999Characters) {
  fake_plugin p;
  p.pins = {{&p.text, DR_IN, DT_TEXT, "File", "", "", 0}};
  ug_plugin object;
  ASSERT_EQ(listed(p, object).size(), 1u);
  const std::string long_text(2000, 'x');
  EXPECT_EQ(object.host_callback(rvp::kHostSetText, 0, reinterpret_cast<intptr_t>(long_text.c_str()), nullptr, 0),
            0);
  ASSERT_NE(p.text, nullptr);
  EXPECT_NE(p.text, long_text.c_str());
  EXPECT_EQ(std::string(p.text), long_text.substr(0, 999));
  object.host_callback(rvp::kHostSetText, 0, reinterpret_cast<intptr_t>("short"), nullptr, 0);
  EXPECT_STREQ(p.text, "short");
  // A pin that is no text pin changes nothing.
  object.host_callback(rvp::kHostSetText, 3, reinterpret_cast<intptr_t>("other"), nullptr, 0);
  EXPECT_STREQ(p.text, "short");
  object.set_descriptor(nullptr);  // the fake needs no close
}

}  // namespace

}  // namespace module_plugin_test
