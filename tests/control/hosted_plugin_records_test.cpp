// The hosted plug-in documents without their plug-ins: a VST plug-in's record keeps the stored
// state in every layout and writes it back; a module plug-in whose type is missing becomes a
// "Plugin" module that keeps its id.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hosting/plugin_doc.h"
#include "hosting/vst_plugin_doc.h"
#include "tests/control/record_rig.h"

namespace hosted_plugin_records_test {

using doc_test::Bytes;
using doc_test::read_as;

namespace {

// Checks what the document keeps of a plug-in that is not loaded. States are set on a module,
// stored to bytes and read back; for older versions vst_record builds the bytes by hand, field by
// field, so the reader is tested against layouts the present writer no longer produces. Damaged
// records must give a null object, and an unresolved module plug-in must store the same bytes it
// was read from.
class HostedPlugins : public record_rig::Records {};

// A state of values: each program holds as many values as parameter_count says, here two, and
// there is no bank chunk.
vst_stored_state two_programs() {
  vst_stored_state state;
  state.parameter_count = 2;
  state.current_program = 1;
  state.programs = {{"First", {0x3F000000, 0}}, {"Second", {0x3F800000, 0x3E800000}}};
  state.midi_assignments = {0x0007FFFF, -1, 0, 0};
  return state;
}

// The record of version v after the module part: the layouts the reader knows.
struct vst_case {
  int32_t version;
  bool chunks;
};

// Appends the fields in the order the reader takes them, so a field added or left out for the
// wrong version shifts everything after it.
std::vector<uint8_t> vst_record(const Module_Info* type, const vst_case& c) {
  const int32_t v = c.version;
  Bytes b;
  record_rig::module_head(b.new_object("Ctl_VST_Plugin"), v, type);
  if (v <= 49) {
    b.i32(2).i32(8).i32(9).i32(0).i32(0).i32(0).i32(0);
    if (v > 45) b.i32(1).i32(2);
  }
  // Up to version 54 the record holds a full path, from which the reader is expected to keep only
  // the file name; later ones hold the bare name followed by the unique id.
  b.text(v <= 54 ? "C:\\Plugins\\Delay.dll" : "Delay.dll");
  if (v > 54) b.i32(0x446C7920);
  b.i32(c.chunks ? 1 : 0).i32(2).i32(2).i32(1);
  // From version 39 one chunk, its length and then its bytes, stands for the whole bank ahead of
  // the programs.
  if (v > 38 && c.chunks) b.i32(4).i32(0x04030201);
  for (const char* name : {"First", "Second"}) {
    b.text(name);
    if (v < 39 && c.chunks) b.i32(4).i32(0x05050505);  // a program's chunk, read and dropped
    if (!c.chunks) b.i32(0x3F000000).i32(0);
  }
  // From version 42 the assignments close the record, led by their count.
  if (v > 41) b.i32(2).i32(0x0007FFFF).i32(-1);
  return b.take();
}

}  // namespace

TEST_F(HostedPlugins, AStoredStateIsWrittenBackAsRead) {
  auto* hosted = add<Ctl_VST_Plugin>("VST Plugin");
  ASSERT_NE(hosted, nullptr);
  hosted->SetFileName("Delay.dll");
  hosted->SetUniqueId(0x446C7920);
  hosted->SetStoredState(two_programs());
  const std::vector<uint8_t> record = classlib::store_object(hosted);
  auto read = read_as<Ctl_VST_Plugin>(record, CDocOb::kCurrentFileVersion);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetFileName(), "Delay.dll");
  EXPECT_EQ(read->GetUniqueId(), 0x446C7920);
  EXPECT_EQ(read->GetStoredState(), two_programs());
  // Storing the object just read must give the same bytes, which also covers fields that have no
  // check of their own here.
  EXPECT_EQ(classlib::store_object(read.get()), record);
  EXPECT_FALSE(read->ProgramsAreChunks());
  expect_every_cut_refused<Ctl_VST_Plugin>(record, CDocOb::kCurrentFileVersion);

  vst_stored_state chunked;
  chunked.chunks = true;
  // Three bytes, so a chunk length that is no multiple of four is covered as well.
  chunked.bank_chunk = {1, 2, 3};
  chunked.programs = {{"Only", {}}};
  hosted->SetStoredState(chunked);
  read = round_trip(hosted);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetStoredState(), chunked);
}

TEST_F(HostedPlugins, OlderVstRecordsRead) {
  // The versions lie on both sides of the layout's changes, for example 54 and 55 for the path and
  // the unique id, and 63 and 64 for whether the assignments apply.
  const vst_case cases[] = {{38, true}, {38, false}, {41, false}, {45, false}, {49, false},
                            {54, true}, {55, false}, {63, true},  {64, false}, {93, true}};
  for (const vst_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << (c.chunks ? " chunks" : ""));
    auto read = read_as<Ctl_VST_Plugin>(vst_record(type("VST Plugin"), c), c.version);
    ASSERT_NE(read, nullptr);
    const vst_stored_state& state = read->GetStoredState();
    EXPECT_EQ(read->GetFileName(), "Delay.dll");
    EXPECT_EQ(read->GetUniqueId(), c.version > 54 ? 0x446C7920 : 0);
    EXPECT_EQ(state.chunks, c.chunks);
    EXPECT_EQ(state.current_program, 1);
    ASSERT_EQ(state.programs.size(), 2u);
    EXPECT_EQ(state.programs[1].name, "Second");
    const std::vector<int32_t> values = c.chunks ? std::vector<int32_t>() : std::vector<int32_t>({0x3F000000, 0});
    EXPECT_EQ(state.programs[1].values, values);
    EXPECT_EQ(state.midi_assignments.size(), c.version > 41 ? 2u : 0u);
    // Versions 42 to 63 store assignments that are read and kept but do not apply.
    EXPECT_EQ(read->AssignmentsApply(), c.version > 63);
    EXPECT_EQ(state.bank_chunk.size(), c.chunks && c.version > 38 ? 4u : 0u);
  }
}

TEST_F(HostedPlugins, DamagedVstCountsAreRefused) {
  auto* hosted = add<Ctl_VST_Plugin>("VST Plugin");
  hosted->SetStoredState(two_programs());
  const std::vector<uint8_t> record = classlib::store_object(hosted);
  // The stored counts follow the file name (empty) and the unique id: flag, parameters, programs.
  const size_t counts_at = record.size() - (4 * 4 + (1 + 5 + 8) + (1 + 6 + 8) + 4 * 5);
  for (size_t field : {size_t{1}, size_t{2}}) {
    for (int32_t bad : {-1, 0x7FFFFFFF}) {
      SCOPED_TRACE(testing::Message() << field << " " << bad);
      std::vector<uint8_t> broken = record;
      // Field 1 is the parameter count and field 2 the program count. The offset need not be
      // aligned for an integer, hence the copy by bytes.
      std::memcpy(&broken[counts_at + 4 * field], &bad, 4);
      EXPECT_EQ(read_as<Ctl_VST_Plugin>(broken, CDocOb::kCurrentFileVersion), nullptr);
    }
  }
}

TEST_F(HostedPlugins, AMissingModulePluginBecomesAPluginModuleThatKeepsItsId) {
  auto* stand_in = add<CPlugin>("Plugin");
  ASSERT_NE(stand_in, nullptr);
  EXPECT_EQ(stand_in->GetPluginId(), type("Plugin")->GetUniqueId());
  auto read = round_trip(stand_in);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(os::recorded_messages().empty());

  stand_in->ResolveType("RvGone");
  const std::vector<uint8_t> record = classlib::store_object(stand_in);
  // Drops anything ResolveType reported, so that the message checked below comes from the reading
  // alone.
  os::clear_recorded_messages();
  read = read_as<CPlugin>(record, CDocOb::kCurrentFileVersion);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetModuleType(), type("Plugin"));
  EXPECT_EQ(read->GetPluginId(), "RvGone");
  EXPECT_THAT(os::recorded_messages(), testing::ElementsAre("Can't load RV Plugin. >RvGone"));
  // The id survives the fallback to the "Plugin" type, so saving a document without the plug-in
  // does not lose which one it wanted.
  EXPECT_EQ(classlib::store_object(read.get()), record);
}

}  // namespace hosted_plugin_records_test
