// The MIDI recorder: the format-0 file it writes (one tick a millisecond, every event with its
// status byte), which messages it takes, and what it reports when the file cannot be made.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/module_database.h"
#include "modules/control/ug_midi_recorder.h"
#include "registry/startup.h"
#include "tests/engine/test_modules.h"
#include "tests/support/plug_rows.h"

namespace midi_recorder_test {

namespace {

// A master whose file lookup puts every file in one folder, and counts restart requests.
class FolderMaster : public TestMaster {
 public:
  FolderMaster() : TestMaster(256) {}
  bool LoadModuleFile(CDiskFile& file, const std::string& name, const std::string& file_type,
                      CDiskFile::OpenMode mode) override {
    return !name.empty() && file.Open(ModuleFilePath(name, file_type), mode);
  }
  std::string ModuleFilePath(const std::string& name, const std::string& file_type) override {
    return folder + "/" + name + "." + file_type;
  }
  void RequestRestart() override { ++restarts; }

  std::string folder;
  int32_t restarts = 0;
};

class Recorder : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_sample_rate() = 44100.0f;
    folder = std::filesystem::temp_directory_path() / ("rv-recorder-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    master.folder = folder.string();
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Records the timed messages (the channel "-1" takes all) and returns the file's bytes.
  std::vector<uint8_t> record(const std::vector<std::pair<uint32_t, uint32_t>>& timed, int16_t channel = -1,
                              const std::string& name = "take") {
    auto keys = make_module<TestSource>(master, 10);
    auto recorder = make_module<ug_midi_recorder>(master, 0);
    *static_cast<std::string*>(recorder->get_plug(ug_midi_recorder::PN_FILE_NAME)->variable) = name;
    *static_cast<int16_t*>(recorder->get_plug(ug_midi_recorder::PN_CHANNEL)->variable) = channel;
    wire(keys->get_plug(4), recorder->get_plug(ug_midi_recorder::PN_MIDI_IN));
    recorder->open();
    for (auto [time, message] : timed) {
      while (master.GetSampleClock() + kEngineBlockSize <= time) master.Process(kEngineBlockSize);
      keys->midi.Push({time, 0, message});
      recorder->wake();
    }
    master.Process(kEngineBlockSize);
    recorder->close();
    std::ifstream in(folder / (name + ".mid"), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The bytes of a whole file around the track's events.
  static std::vector<uint8_t> file_of(std::vector<uint8_t> events) {
    events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
    const auto header = ug_midi_recorder::make_header(static_cast<uint32_t>(events.size()));
    std::vector<uint8_t> file(header.begin(), header.end());
    file.insert(file.end(), events.begin(), events.end());
    return file;
  }

  std::filesystem::path folder;
  FolderMaster master;
};

TEST_F(Recorder, TheRegistryMakesItWithItsPlugRows) {
  register_serialisable_classes();
  module_database* db = module_database::acquire("/tmp/ravelcord.so");
  std::unique_ptr<ug_base> made = db->find_by_name("MIDI Recorder")->CreateDspObject();
  module_database::release();
  ASSERT_NE(dynamic_cast<ug_midi_recorder*>(made.get()), nullptr);
  expect_plug_rows(*made, {
                              {"File Name", DR_IN, DT_TEXT, "ravelco", "mid", 16, "A MIDI (*.mid) file."},
                              {"MIDI In", DR_IN, DT_MIDI, "", "", 0, ""},
                              {"Channel", DR_IN, DT_ENUM, "-1", kMidiChannelList, 3, "MIDI Channel"},
                          });
}

TEST_F(Recorder, AnEmptyRecordingHoldsTheHeadersAndTheEndOfTrack) {
  const std::vector<uint8_t> expected = {'M',  'T', 'h', 'd', 0,   0, 0, 6, 0, 0,    0,    1,    0xE7,
                                         0x28, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(record({}), expected);
}

TEST_F(Recorder, WritesEachMessageWithItsMillisecondDeltaAndStatusByte) {
  const std::vector<uint8_t> file = record({{44100, 0x643C93},  // 1000 ms: delta 0x87 0x68
                                            {44110, 0x05C3},    // same millisecond: delta 0
                                            {44200, 0x4000E3},  // bend: 3 bytes
                                            {88200, 0x003C93},  // note-on at velocity 0: a note-off
                                            {88300, 0xF8}});    // system messages are not recorded
  EXPECT_EQ(file, file_of({0x87, 0x68, 0x93, 0x3C, 0x64, 0x00, 0xC3, 0x05, 0x02, 0xE3, 0x00, 0x40, 0x87, 0x66,
                           0x83, 0x3C, 0x00}));
}

TEST_F(Recorder, TakesOnlyItsChannel) {
  const std::vector<uint8_t> file = record({{441, 0x403C90}, {882, 0x403C95}}, 5);
  EXPECT_EQ(file, file_of({0x14, 0x95, 0x3C, 0x40}));
}

TEST_F(Recorder, AFileThatCannotBeMadeIsReportedAndRecordsNothing) {
  record({{10, 0x403C90}}, -1, "no/such/take");
  ASSERT_EQ(master.messages.size(), 1u);
  // The path, not just the name.
  EXPECT_NE(master.messages[0].find("File open error : " + master.folder + "/no/such/take.mid"), std::string::npos)
      << master.messages[0];
  EXPECT_EQ(master.restarts, 1);
}

}  // namespace

}  // namespace midi_recorder_test
